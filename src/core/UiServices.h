#pragma once
// What the logic needs of the user interface: message boxes and the mouse
// pointer. The program implements it with its windows; tests record the calls.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace kv {

enum class MessageIcon { None, Critical, Exclamation, Information, Question };
enum class Pointer { Default, Arrow, Hourglass };

class UiServices {
public:
    virtual ~UiServices() = default;
    // The program's own modal box: sizes in twips, one to three buttons (an empty
    // caption means no such button). Returns the button pressed (1..3), 0 when the
    // program closed the box.
    virtual int ShowMessageBox(double widthTwips, double heightTwips, int lines,
                               const QString& caption1, const QString& caption2,
                               const QString& caption3, const QString& text) = 0;
    // The platform's box with one OK button; an empty title means "Kelvara II".
    virtual void ShowPlatformMessage(MessageIcon icon, const QString& title, const QString& text) = 0;
    virtual void SetPointer(Pointer pointer) = 0;
    // Unloads the program's own box if one is shown (link-loss clean-up); that
    // box's ShowMessageBox then returns 0.
    virtual void CloseMessageBox() = 0;
    // The wait box: loaded with the text, then startTask runs, then the box is
    // shown modally until the task unloads it with CloseWaitBox.
    virtual void ShowWaitBox(const QString& text, const std::function<void()>& startTask)
    {
        if (startTask)
            startTask();
    }
    virtual void CloseWaitBox() {}
    // The system warning dialog with the texts of the dialog state, modal.
    virtual void ShowSystemWarning() {}
    // The old-firmware warning: modal, or shown without waiting.
    virtual void ShowOldFirmwareWarning(bool modal) {}
    // Shows a text file read-only: the desktop's text viewer, else the
    // program's own monospace window. False when it could not be shown.
    virtual bool ShowTextFile(const QString& path) { return false; }

    // Runs `show` once the current event is handled. A task or mailbox handler
    // never opens a modal window or box itself (its loop would hold up the
    // handler while the unit goes on sending): it posts it here and returns.
    virtual void Post(std::function<void()> show) { QTimer::singleShot(0, &postContext_, std::move(show)); }
    void PostPlatformMessage(MessageIcon icon, const QString& title, const QString& text)
    {
        Post([this, icon, title, text] { ShowPlatformMessage(icon, title, text); });
    }
    // The program's own box with one button, whose answer nobody waits for.
    void PostMessageBox(double widthTwips, double heightTwips, int lines, const QString& caption,
                        const QString& text)
    {
        Post([=, this] { ShowMessageBox(widthTwips, heightTwips, lines, caption, QString(), QString(), text); });
    }

private:
    QObject postContext_; // posted windows die with the services
};

} // namespace kv
