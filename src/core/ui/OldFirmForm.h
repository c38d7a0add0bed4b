#pragma once
// "Kelvara II - System Warning" for a unit whose firmware does not support the
// secure remote login. Loading it clears OldFirmwareWarningPending, so the
// status poll does not show it again.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv {

class KeepTogetherLabel;

struct ProgramState;
class ModalWindows;

class OldFirmForm : public QDialog {
    Q_OBJECT
public:
    OldFirmForm(ProgramState& state, QWidget* owner);

    // Shows the window modally, registered in `modal` while shown.
    static void ShowModal(ProgramState& state, QWidget* owner, ModalWindows* modal = nullptr);
    // Shows the window without waiting; it deletes itself when closed.
    static OldFirmForm* ShowModeless(ProgramState& state, QWidget* owner);

    QLabel* lblInfo1 = nullptr;
    KeepTogetherLabel* lblInfo = nullptr;
    QLabel* imgVRT3icon = nullptr;
    QPushButton* butOK = nullptr;
};

} // namespace kv
