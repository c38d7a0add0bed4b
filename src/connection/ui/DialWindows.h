#pragma once
// The dial windows: the site window DialDataBase ("Site Selection"), the manual
// entry DialEntry ("Dial/Connect Sequence"), the progress window DialProc
// ("Dial", "Connect" on TCP/IP), and the modem settings ModemCntl ("Modem
// Controls").

#include "connection/DialView.h"
#include "connection/SiteSelection.h"

#include <QDialog>
#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kv {

struct ProgramState;
struct ModemSettings;
class UiServices;
class LinkEngine;
class SiteNotesBox;

class DialDataBase : public QDialog {
    Q_OBJECT
public:
    // Shows the entries of an open site database; the current entry is the
    // site chosen last, or the first.
    DialDataBase(ProgramState& state, SiteDatabase& db, UiServices& ui, QWidget* mainWindow);
    SiteSelection& selection() { return model_; }

    QGroupBox* SSFrame2 = nullptr;
    QListWidget* DBList1 = nullptr;
    QGroupBox* SSFrame3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtSite = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtNumber = nullptr;
    QLabel* Info_Label = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* sscAddNew = nullptr;
    QPushButton* sscDelete = nullptr;
    QPushButton* sscDial = nullptr;
    QPushButton* sscManual = nullptr;
    QPushButton* sscCancel = nullptr;

    void addNewClicked();
    void deleteClicked();
    void dialClicked();
    void manualClicked();
    void cancelClicked();

protected:
    void reject() override { cancelClicked(); }
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void report(bool ok);
    // Writes the shown entry's edits; false when the window must stay open.
    bool writeEditsBeforeClosing(bool dialling);
    void listRowChanged(int row);

    ProgramState& state_;
    UiServices& ui_;
    SiteSelection model_;
    SiteNotesBox* notes_ = nullptr; // Text1
    bool refreshing_ = false;
};

class DialEntry : public QDialog {
    Q_OBJECT
public:
    DialEntry(ProgramState& state, UiServices& ui, QWidget* mainWindow);

    QLabel* lblDailSeq = nullptr;
    QLineEdit* tbxDialSeq = nullptr;
    QPushButton* butOk = nullptr;
    QPushButton* butCancel = nullptr;

    void okClicked();

private:
    ProgramState& state_;
    UiServices& ui_;
};

class DialProc : public QDialog, public DialView {
    Q_OBJECT
public:
    // Load: places the window, and on TCP/IP takes the connect caption and
    // the dial window's reply time-out. The caller starts the task.
    DialProc(ProgramState& state, LinkEngine& engine, QWidget* mainWindow);

    QLabel* lblStatus = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblContinue = nullptr;
    QPushButton* butCancel = nullptr;

    // DialView
    void setStatus(const QString& text) override;
    void setStatusAlarm(bool red) override;
    void setTimeRemaining(const QString& caption, const QString& time) override;
    void showContinue() override;
    void closeWindow() override;

    bool isClosed() const { return closed_; }
    // Shows the window modally; returns at once when it was closed already.
    int exec() override;

protected:
    void reject() override;

private:
    ProgramState& state_;
    LinkEngine& engine_;
    bool closed_ = false;
};

class ModemCntl : public QDialog {
    Q_OBJECT
public:
    ModemCntl(ModemSettings& settings, UiServices& ui, QWidget* mainWindow);

    std::array<QLabel*, 7> Label{};
    std::array<QLineEdit*, 7> Tbox{};
    QPushButton* but_OK = nullptr;
    QPushButton* but_Cancel = nullptr;

    void okClicked();

private:
    ModemSettings& settings_;
    UiServices& ui_;
};

} // namespace kv
