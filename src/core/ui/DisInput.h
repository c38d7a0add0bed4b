#pragma once
// The wait box ("Kelvara"): shown modally while a modem or relay-server task
// runs; the task unloads it. While it is loaded WaitBoxOpen is set, so the
// send routine does not restart the link on its own.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QLabel;

namespace kv {

struct ProgramState;
class ModalWindows;
class UiServices;

class DisInput : public QDialog {
    Q_OBJECT
public:
    // Loading shows the hourglass, places the box 400 twips above its place
    // against the main window and sets WaitBoxOpen. ui may be null.
    DisInput(ProgramState& state, UiServices* ui, QWidget* mainWindow);
    ~DisInput() override;

    void setMessage(const QString& text);
    // Unloads the box: normal pointer, WaitBoxOpen cleared, modal show ended.
    void unload();
    bool isUnloaded() const { return unloaded_; }
    // Shows the box modally; returns at once when it was unloaded already.
    int exec() override;

    // Loads the box with the text, runs startTask, then shows the box modally
    // until the task unloads it.
    // Registered under its name in modal (when given) while shown.
    static void ShowWaitBox(ProgramState& state, UiServices* ui, QWidget* mainWindow, const QString& text,
                            const std::function<void()>& startTask, ModalWindows* modal = nullptr);
    // Closed by the program (the task, or the link-loss clean-up): unloaded.
    void done(int result) override;
    // Unloads every wait box that is loaded.
    static void UnloadAll();

    QLabel* imgWarn = nullptr;
    QLabel* lblMessage = nullptr;

protected:
    // No control box: only the task unloads the box.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    ProgramState& state_;
    UiServices* ui_;
    bool unloaded_ = false;
    static QList<QPointer<DisInput>> open_;
};

} // namespace kv
