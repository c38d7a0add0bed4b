#pragma once
// The main window's menu as the parts of the program see it. Each part adds
// the handlers of its own entries; a handler reaches the program and the main
// window through this class. The shell's main window implements it.

#include <QList>
#include <QHash>
#include <QString>
#include <functional>

class QAction;
class QObject;

namespace kv {

struct ProgramState;
class LinkEngine;
class UiServices;
class MailboxRegistry;
struct CommandLine;

// What the menus read of the unit and the link that other parts of the program
// keep. The application wires each to its owner; unset ones read as neutral.
struct MenuInputs {
    std::function<QString()> interfaceOptionText;  // "RJ-45 ETHERNET (OPT 01)", "NONE"...
    std::function<QString()> interfaceOptionCode;  // "01"...
    std::function<int()> unitStatusFlags;
    std::function<int()> framingMode;              // 1 E1
    std::function<int()> framingFormat;
    std::function<int()> revisionLetter;           // character code of the revision letter
    std::function<int()> revisionNumber;
    std::function<bool()> oldFirmware;
    std::function<QString()> localPassword;
    std::function<int()> selectedSite;
    std::function<void(int)> setSelectedSite;
    std::function<void()> setScanSitesPending;     // ScanSitesPending := -1
    // The lines of a setup read list; false when the builder of that list
    // type is not available.
    std::function<bool(int listType, QList<CommandLine>& lines)> buildReadList;
};

class MainMenu {
public:
    MainMenu(ProgramState& state, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes);
    virtual ~MainMenu() = default;
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // ---- what the parts add ----
    // The handler of a menu entry, by control name (a MenuName constant; any
    // other name is reported as a fault of the program and ignored).
    void setEntryHandler(const QString& entry, std::function<void()> onClick);
    // Runs an entry's handler as a click would; nothing when it has none.
    void runEntry(const QString& entry);
    bool hasEntryHandler(const QString& entry) const { return entryHandlers_.contains(entry); }

    // ---- the main window, for the handlers ----
    // A menu entry by control name; null, reported as a fault, when there is none.
    virtual QAction* action(const QString& name) const = 0;
    // The main window as an object: what a part keeps for the window's life
    // (its own timers) is parented to it.
    virtual QObject* owner() = 0;
    // Selects a unit in the controls panel's site list.
    virtual void selectControlsSite(int site) = 0;
    // Opens a window by its control name (showWindow).
    void open(const QString& window);
    // The wait box with startTask, or startTask alone when there is no box.
    void waitBox(const QString& message, const std::function<void()>& startTask);
    // The front panel's link caption (setLinkCaption), when wired.
    void linkCaption(const QString& text);
    static QString text(const std::function<QString()>& f) { return f ? f() : QString(); }
    static int number(const std::function<int()>& f, int fallback = 0) { return f ? f() : fallback; }

    ProgramState& state;
    LinkEngine& engine;
    UiServices& ui;
    MailboxRegistry& mailboxes;

    // ---- wired by the application ----
    MenuInputs inputs;
    // Opens a window by its control name, modally unless it says otherwise.
    std::function<void(const QString& window)> showWindow;
    // Closes a window by name (the terminal window's own entry).
    std::function<void(const QString& window)> closeWindow;
    std::function<bool(const QString& window)> windowOpen;
    // The wait box: shown modally with the message after startTask ran, until
    // the task closes it.
    std::function<void(const QString& message, const std::function<void()>& startTask)> showWaitBox;
    // The front panel's link caption and the restart button.
    std::function<void(const QString&)> setLinkCaption;

private:
    QHash<QString, std::function<void()>> entryHandlers_;
};

} // namespace kv
