#pragma once
// The saved-results window ("View Saved Results"): reads a saved-results file
// when it is first shown, names its site and when it was saved, and writes the
// chosen view as a text report into the run's report folder, shown by the
// desktop's text viewer (or the program's own).

#include "results/SavedResultsFile.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kv {

class UiServices;
struct ProgramState;

namespace SavedResultsText {
inline const QStringList Views{"Current 15-minutes", "Current Hour", "Running Total", "Captured Events",
                               "History 15-minutes", "History Hours", "Kelvara II Setups"};
}

class OpenResults : public QDialog {
    Q_OBJECT
public:
    // reportDir gives the folder for the reports (created when first asked).
    OpenResults(ProgramState& state, UiServices& ui, const QString& path, std::function<QString()> reportDir,
                QWidget* owner);

    // Reads the file (once). False when it is not a saved-results file: the
    // message was shown and the window closes.
    bool readFile();
    // The report of the selected view: written and handed to the viewer.
    void writeReport();

    QLabel* lblSite = nullptr;
    QLabel* lblSiteName = nullptr;
    QLabel* lblSaved = nullptr;
    QLabel* lblDateTime = nullptr;
    QLabel* lblResult = nullptr;
    QComboBox* cbxViewType = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butClose = nullptr;

    // The reports written, in order.
    QStringList reports;

protected:
    void showEvent(QShowEvent* event) override;

private:
    ProgramState& state_;
    UiServices& ui_;
    QString path_;
    std::function<QString()> reportDir_;
    std::optional<SavedResults> file_;
    bool read_ = false;
};

} // namespace kv
