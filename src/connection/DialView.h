#pragma once
// The dial progress window as the dial and connect tasks see it: three labels,
// the hidden "Press Cancel to continue ..." line, and the unload.

#include <QString>

namespace kv {

class DialView {
public:
    virtual ~DialView() = default;
    virtual void setStatus(const QString& text) = 0;                              // lblStatus
    // The status in red (a refusal) or in its normal colour.
    virtual void setStatusAlarm(bool red) {}
    virtual void setTimeRemaining(const QString& caption, const QString& time) = 0; // Label1, lblTime
    virtual void showContinue() = 0;                                              // lblContinue visible
    // Unloads the window; its unload handler starts the next task once the
    // window's modal show has returned.
    virtual void closeWindow() = 0;
};

} // namespace kv
