#pragma once
// Save as Text, shared by the capture viewer and the content filters: ask
// for a path (the dialog asks before an existing file is replaced), refuse
// the capture files and their recordings, write the report beside the
// target on a thread of its own while a progress window with Cancel is
// shown, put it in place only when it was written whole, and say why when
// that failed. Cancel, like a failure, leaves an existing file as it was
// and no partial file behind.

#include "pricapture/PriTextReport.h"
#include "state/ShellState.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kv {

class UiServices;
class BackgroundFileWrite;
class ModalWindows;

struct SaveAsTextJob {
    // The chosen path, empty when cancelled. Unset: the save dialog.
    std::function<QString()> choosePath;
    // Where the save dialog starts, and keeps the folder once the file was
    // written there.
    GeneralSettings* settings = nullptr;
    // Runs once the path is taken, before anything is written (the heading).
    std::function<void()> prepare;
    // Busy state on (true) and off (false) around the write.
    std::function<void(bool)> setBusy;
    // The report to write, made once prepare has run.
    std::function<std::unique_ptr<pri::PriTextReportPieces>()> report;
    QStringList protectedPaths;
    // Shows the progress window modally, registered under its name while
    // shown; unset: exec().
    std::function<int(const QString& name, QDialog& window)> runModal;
    // The program's modal windows, where the save dialog registers while shown.
    ModalWindows* modalWindows = nullptr;
    // Runs on the writing thread before the written file is synced and put
    // in place (tests hold it there, as a stalled disk would).
    std::function<void()> keepingPause;
};

// The save dialog: "Save Captured ISDN Data As...", text documents or all
// files, no name proposed and no extension added; it starts in the folder
// Save as Text last wrote a file in. Registered in `modal` while shown.
QString ChooseReportPath(QWidget* parent, ModalWindows* modal, GeneralSettings& settings);

// Returns true when the file was written.
bool SaveAsText(UiServices& ui, QWidget* parent, const SaveAsTextJob& job);

// "Kelvara II - Save as Text": the file being written, how far the report
// has come, and Cancel. The writing starts once the window is shown;
// the window closes itself once the writing has ended. Cancel, Escape and
// the close box stop the writing within the frame it is on.
class SaveAsTextProgress : public QDialog {
    Q_OBJECT
public:
    static inline const QString Name = QStringLiteral("SaveAsTextProgress");

    SaveAsTextProgress(BackgroundFileWrite& write, const QString& path, QWidget* owner);

    QLabel* lblSaving = nullptr;
    QLabel* lblPath = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* butCancel = nullptr;

    void cancel();
    void reject() override { cancel(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void look();

    BackgroundFileWrite& write_;
    QTimer lookTimer_;
};

} // namespace kv
