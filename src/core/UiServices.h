#pragma once
// What the logic needs of the user interface: message boxes and the mouse
// pointer. The program implements it with its windows; tests record the calls.

#include <QString>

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
};

} // namespace kv
