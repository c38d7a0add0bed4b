#pragma once
// A test's part run in a child run of this test program on an X server of
// its own (Xvfb, started here), with no window manager or with the one
// named, for what only a real X server shows: the keyboard focus and the
// activation, real keys typed (xdotool, through the server's test extension)
// to whichever window has it, the clipboard.
//
//   TEST(Suite, Name) { kvtest::RunUnderX("twm", theChildsPart); }
//
// In the child it runs the part, once the window manager manages windows; in
// the parent it starts the server and the window manager, runs the same test
// in the child and checks that it passed.
// A child that crashes fails the test here. A call skips the test when a
// program it needs is not installed; it is the last statement of its test.
// Beside the program, another program's window that counts the keys it is
// given stands for the program the user types in.

#include "support/ChildTest.h"
#include "support/OutsideProgram.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPoint>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kvtest {

// Set in a child run of this test program under an X server of its own.
inline constexpr const char* UnderX = "KELVARA_TEST_UNDER_X";
// Set there too when a window manager runs on that server (its name).
inline constexpr const char* UnderWindowManager = "KELVARA_TEST_WINDOW_MANAGER";

// Real input through the X server: to the window that has the X input focus
// (keys), or where the pointer is (clicks).
inline void Xdotool(const QStringList& arguments)
{
    const ProgramRun run = RunProgram("xdotool", arguments);
    EXPECT_TRUE(run.ok()) << run.problem();
}
inline void PressKey(const char* key) { Xdotool({"key", key}); }
inline void TypeText(const QString& text) { Xdotool({"type", "--delay", "20", text}); }
inline void ClickAt(const QPoint& global)
{
    Xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}
// The pointer off every window, so that none gets the focus by lying under it.
inline void ParkPointer() { Xdotool({"mousemove", "1000", "740"}); }

// Whether the program's window is shown for good: viewable for the X server
// as Qt has seen it mapped. (Asked on the program's own connection, after
// every request the program has sent, so a window the program unmaps again
// at once is not taken for shown.)
inline bool ShownForX(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QWindow* handle = window.windowHandle();
    if (!x11 || !handle || !window.isVisible() || !handle->isExposed())
        return false;
    xcb_connection_t* c = x11->connection();
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(handle->winId())), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
}

// Counts the real keys (through the X server) any of the program's windows
// is given while it lives.
class KeysToTheProgram : public QObject {
public:
    KeysToTheProgram() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && event->spontaneous() && watched->isWindowType())
            ++count;
        return false;
    }
};

// A client of its own on the X server with one window, mapped as it is
// made. The window goes with the object.
class XClientWindow {
public:
    XClientWindow(int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t events)
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(c_, window_);
        xcb_flush(c_);
    }
    ~XClientWindow() { xcb_disconnect(c_); }
    XClientWindow(const XClientWindow&) = delete;
    XClientWindow& operator=(const XClientWindow&) = delete;

    xcb_window_t id() const { return window_; }

protected:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

// Another program's window, which counts the keys it is given and how often
// it is given the focus.
class OtherXProgram : public XClientWindow {
public:
    OtherXProgram() : XClientWindow(600, 420, 240, 120, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE) {}

    bool viewable()
    {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window_), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return shown;
    }
    // Viewable, and framed by the window manager when one runs (which shows
    // that it has started and manages windows).
    bool ready()
    {
        if (!viewable())
            return false;
        if (!qEnvironmentVariableIsSet(UnderWindowManager))
            return true;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window_), nullptr);
        const bool framed = tree && tree->parent != root_;
        std::free(tree);
        return framed;
    }
    // It takes the X input focus.
    void focus()
    {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    // The window that has the X input focus.
    xcb_window_t focused()
    {
        xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t on = f ? f->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(f);
        return on;
    }
    bool hasFocus() { return focused() == window_; }
    // The keys it was given so far.
    int keys()
    {
        poll();
        return keys_;
    }
    // How often it was given the focus so far.
    int focusIns()
    {
        poll();
        return focusIns_;
    }

private:
    void poll()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_KEY_PRESS)
                ++keys_;
            else if (type == XCB_FOCUS_IN &&
                     reinterpret_cast<xcb_focus_in_event_t*>(e)->detail != XCB_NOTIFY_DETAIL_POINTER)
                ++focusIns_;
            std::free(e);
        }
    }

    int keys_ = 0;
    int focusIns_ = 0;
};

// A window shown for the window manager to take: once the manager has framed
// it (it sets the window's WM_STATE), the manager runs and answers the
// program's windows. A manager still starting can read a window's map
// request and leave it unanswered until some other event comes (openbox, at
// load: the program's first window then never shows), so each look gives it
// one, a property changed on the root window.
class WindowManagerProbe : public XClientWindow {
public:
    WindowManagerProbe()
        : XClientWindow(0, 0, 40, 40, 0), wmState_(atom("WM_STATE")), nudge_(atom("_KELVARA_TEST_NUDGE"))
    {
    }

    bool managed()
    {
        ++nudges_;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, nudge_, XCB_ATOM_CARDINAL, 32, 1, &nudges_);
        xcb_get_property_reply_t* state =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window_, wmState_, wmState_, 0, 2), nullptr);
        const bool framed = state && xcb_get_property_value_length(state) > 0;
        std::free(state);
        return framed;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }

    xcb_atom_t wmState_;
    xcb_atom_t nudge_;
    uint32_t nudges_ = 0;
};

// Under a window manager: waits until it manages windows.
inline testing::AssertionResult WindowManagerReady()
{
    if (!qEnvironmentVariableIsSet(UnderWindowManager))
        return testing::AssertionSuccess();
    WindowManagerProbe probe;
    if (QTest::qWaitFor([&] { return probe.managed(); }, TestTimeOut::remainingMs()))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window manager took no window to manage until "
                                       << TestTimeOut::text();
}

// Runs inChild in a child run of this test (the test of that name) under an
// X server of its own, with the window manager given ("" for none), and
// fails the test when the child fails. In the child itself, runs inChild
// once the window manager manages windows.
// Skips where the server, the window manager or one of the tools the part
// runs is not installed.
inline void RunUnderX(const QString& windowManager, void (*inChild)(),
                      const QStringList& tools = {QStringLiteral("xdotool")})
{
    if (qEnvironmentVariableIsSet(UnderX)) {
        ASSERT_TRUE(WindowManagerReady());
        inChild();
        return;
    }
    for (const QString& program : QStringList{QStringLiteral("Xvfb"), windowManager} + tools) {
        if (!program.isEmpty() && QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program.toStdString() << " is not installed";
    }

    // The server picks a display number that is free and says it.
    OutsideProgram server("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.start()) << server.problem();
    ASSERT_TRUE(server.waitForOutput("\n")) << server.problem();
    const QString display = ":" + QString::fromLatin1(server.outputSoFar()).trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.remove("XAUTHORITY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(UnderX, "1");

    // The window manager with a home and a configuration of its own, which
    // names only the server's own font and places windows where they ask,
    // without asking the user or holding the server.
    std::optional<OutsideProgram> manager;
    QTemporaryDir home;
    if (!windowManager.isEmpty()) {
        ASSERT_TRUE(home.isValid());
        QStringList arguments{"-fn", "fixed"};
        if (windowManager == "openbox") {
            // A configuration that starts nothing else.
            QFile rc(home.filePath("rc.xml"));
            ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
            ASSERT_GT(rc.write("<?xml version=\"1.0\"?>\n"
                               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                               "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                               "  <desktops><number>1</number></desktops>\n"
                               "</openbox_config>\n"),
                      0);
            ASSERT_TRUE(rc.flush());
            arguments = QStringList{"--sm-disable", "--config-file", rc.fileName()};
        } else if (windowManager == "twm") {
            QFile rc(home.filePath("twmrc"));
            ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
            ASSERT_GT(rc.write("NoGrabServer\nRandomPlacement\nUsePPosition \"on\"\n"
                               "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                               "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n"),
                      0);
            ASSERT_TRUE(rc.flush());
            arguments = QStringList{"-f", rc.fileName()};
        }
        QProcessEnvironment own = env;
        own.insert("HOME", home.path());
        own.insert("LC_ALL", "C");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_CONFIG_DIRS"})
            own.insert(name, home.path());
        ProgramOptions options;
        options.environment = own;
        manager.emplace(windowManager, arguments, options);
        ASSERT_TRUE(manager->start()) << manager->problem();
        env.insert(UnderWindowManager, windowManager);
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const ProgramRun child = RunChildTest(QString("%1.%2").arg(test->test_suite_name(), test->name()), env);
    EXPECT_TRUE(ChildPassed(child));
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
    if (manager) {
        EXPECT_TRUE(manager->running()) << "the window manager ended: " << manager->kill().problem();
    }
}

} // namespace kvtest
