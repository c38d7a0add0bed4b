#pragma once
// The program's own modal question and warning box ("Kelvara"): a word-wrapped
// text, the warning picture and one to three buttons.

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;

namespace kv {

struct DialogState;
class ModalWindows;

class MboxFrm : public QDialog {
    Q_OBJECT
public:
    // dialogs receives MessageBoxResult (may be null); the box places itself
    // against mainWindow.
    MboxFrm(DialogState* dialogs, QWidget* mainWindow);
    ~MboxFrm() override;

    // Sizes the box and lays out its text, picture and buttons (sizes in twips).
    void prepare(double width, double height, int lines, const QString& caption1, const QString& caption2,
                 const QString& caption3, const QString& text);
    // The button pressed in this box (1..3), 0 while none was.
    int pressedButton() const { return pressed_; }
    // Unloads the box without a button: its result stays 0.
    void closeByProgram();

    // Shows a box modally, registered in `modal` while shown, and returns the
    // button pressed, or 0 when the program closed the box.
    static int ShowMessageBox(DialogState* dialogs, QWidget* mainWindow, double width, double height, int lines,
                              const QString& caption1, const QString& caption2, const QString& caption3,
                              const QString& text, ModalWindows* modal = nullptr);
    // Unloads every box that is shown (link-loss clean-up).
    static void UnloadAll();
    static int openCount();

    QLabel* lblMbox = nullptr;
    QLabel* imgWarn = nullptr;
    QPushButton* but1 = nullptr;
    QPushButton* but2 = nullptr;
    QPushButton* but3 = nullptr;

protected:
    // No control box: Escape and the window's close do not unload the box.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void press(int button);

    DialogState* dialogs_;
    QWidget* mainWindow_;
    int pressed_ = 0;
    bool closingByProgram_ = false;
    static QList<QPointer<MboxFrm>> open_;
};

} // namespace kv
