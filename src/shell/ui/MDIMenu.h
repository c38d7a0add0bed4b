#pragma once
// The main window: the multiple-document frame with the whole menu tree and
// the four fixed panels (front panel, controls, results, events). The File,
// Options and Help entries and the rules that enable entries as a menu opens
// are the main window's own; every other entry runs the handler its part of
// the program added (MainMenu).

#include "core/MenuNames.h"
#include "core/ui/MainMenu.h"
#include "link/TaskRequests.h"
#include "shell/MenuRules.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <functional>

namespace kv {

class ControlsForm;
class ModalWindows;

class MDIMenu : public QMainWindow, public MainMenu {
    Q_OBJECT
public:
    MDIMenu(ProgramState& state, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes,
            QWidget* parent = nullptr);

    // ---- the menu tree, by control name (MenuName) ----
    // A name the tree does not hold is reported as a fault of the program;
    // the lookup then finds nothing and a change does nothing.
    QAction* action(const QString& name) const override;
    QObject* owner() override { return this; }
    QMenu* menu(const QString& name) const;
    // Enables a menu (its title in the menu bar) or an entry by name.
    void setEntryEnabled(const QString& name, bool enabled);
    bool entryEnabled(const QString& name) const;
    void setEntryCaption(const QString& name, const QString& caption);
    QString entryCaption(const QString& name) const;

    // Loads the option ticks from the state, and writes them back.
    void showOptionTicks();
    // Captions and states of the dial entries for the connection type.
    void captionForConnection();

    // ---- panels ----
    QMdiArea* mdiArea() const { return mdi_; }
    QMdiSubWindow* addPanel(QWidget* panel);
    void setPanels(QWidget* frontpanel, ControlsForm* controls, QWidget* results, QWidget* events);
    void placePanels();
    void tilePanels();

    // ---- window events ----
    void loadWindow();               // Load: size, place, reset per-run state
    void onResize();                 // Resize rule
    // ---- menu-opening rules ----
    void onCommMenuOpening();
    void onSetupMenuOpening();
    void onApplicationMenuOpening();

    // ---- the main window's own entries ----
    void fileOpen();
    void openFileNames(const QString& names);
    void filePrint();

    // ---- the parts' entries, run as a click would ----
    void setupEntry(const QString& entry) { runEntry(entry); }
    void interfaceSettingsEntry() { runEntry(MenuName::MSGPRSSettings); }
    void applicationEntry(const QString& entry) { runEntry(entry); }
    void commEntry(const QString& entry) { runEntry(entry); }
    void remoteDataEntry() { runEntry(MenuName::MDownload); }
    void remoteAccessPasswordEntry() { runEntry(MenuName::MRemotePass); }

    void selectControlsSite(int site) override;

    // ---- wired by the application ----
    // The Open dialog: the chosen paths, none when cancelled.
    std::function<QStringList()> chooseFiles;
    // The program's modal windows, where the Open dialog registers while shown.
    ModalWindows* modalWindows = nullptr;
    // Runs when the window unloads, after the RTS line was dropped: the
    // shutdown order of the application.
    std::function<void()> onUnload;

    ControlsForm* controls() const { return controls_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The entry's action, or the menu's title action, by name; null (and the
    // fault reported) when the tree holds neither.
    QAction* entryOrMenu(const QString& name) const;
    QMenu* addMenu(QMenu* parent, const QString& name, const QString& caption);
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption, std::function<void()> onClick);
    void buildMenus();

    QMdiArea* mdi_ = nullptr;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    QWidget* frontpanel_ = nullptr;
    ControlsForm* controls_ = nullptr;
    QWidget* results_ = nullptr;
    QWidget* events_ = nullptr;
    QSize frontSize_, resultsSize_, eventsSize_;
    bool unloaded_ = false;
    bool resizing_ = false;
};

} // namespace kv
