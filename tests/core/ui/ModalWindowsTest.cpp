// Modal windows register while shown, so the link-loss clean-up reaches them:
// it posts "D" to an open print window, closes the windows it closes and hides
// the setup windows, each through done(0) from inside their own exec().

#include "shell/ui/Application.h"
#include "core/ui/ModalWindows.h"
#include "link/LinkLoss.h"
#include "core/Mailbox.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

class MailboxDialog : public QDialog, public MailboxWindow {
public:
    QStringList codes;
    void onMailbox(const QString& code) override
    {
        codes << code;
        if (code == "D")
            done(QDialog::Rejected); // as the print window ends its job
    }
};

struct ModalFixture : ::testing::Test, kvtest::FakeProgram {
    std::unique_ptr<Application> app;

    void SetUp() override
    {
        ApplicationParts p = parts();
        p.lockFilePath = dir.path() + "/run/kelvara-ii.lock";
        app = std::make_unique<Application>(p);
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app->start());
        app->execDialog = [](QDialog& d) { return d.exec(); }; // real nested loops from here on
    }
};

} // namespace

TEST_F(ModalFixture, LinkLossPostsToClosesAndHidesNestedModalWindows)
{
    MailboxDialog print;
    QDialog history, setup;
    int historyResult = -1, setupResult = -1;
    QStringList openWhileShown;

    // PrintAbt, then History over it, then a setup window over that; the link
    // is lost while all three are shown.
    QObject testScope;
    QTimer::singleShot(0, &testScope, [&] {
        QTimer::singleShot(0, &testScope, [&] {
            QTimer::singleShot(0, &testScope, [&] {
                openWhileShown = app->modalWindows().openNames();
                EXPECT_TRUE(app->windowOpen("History"));
                app->linkLoss().HandleLinkLost();
            });
            setupResult = app->execModal("SetupSite", setup);
        });
        history.setResult(QDialog::Accepted);
        historyResult = app->execModal("History", history);
    });
    const int printResult = app->execModal("PrintAbt", print);

    EXPECT_EQ(openWhileShown, (QStringList{"PrintAbt", "History", "SetupSite"}));
    EXPECT_EQ(print.codes, QStringList{"D"});
    EXPECT_EQ(historyResult, 0) << "closed by the clean-up: done(0)";
    EXPECT_EQ(setupResult, 0) << "hidden by the clean-up";
    EXPECT_EQ(printResult, QDialog::Rejected) << "the print window closes itself on D, not the clean-up";
    EXPECT_TRUE(app->modalWindows().openNames().isEmpty());
    EXPECT_FALSE(app->windowOpen("History"));
}

TEST(ModalWindows, ThePlatformBoxTheWarningAndTheWaitBoxCloseOnLinkLoss)
{
    // The program's own services (no recording stand-in): each box registers
    // while shown, and the link-loss clean-up ends it.
    struct Case {
        const char* name;
        std::function<void(UiServices&)> show;
    };
    const Case cases[] = {
        {"MsgBox", [](UiServices& ui) { ui.ShowPlatformMessage(MessageIcon::Exclamation, QString(), "text"); }},
        {"SysWarningForm", [](UiServices& ui) { ui.ShowSystemWarning(); }},
        {"DisInput", [](UiServices& ui) { ui.ShowWaitBox("Hanging Up Modem.", {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::FakeProgram program;
        ApplicationParts p = program.parts();
        p.ui = nullptr;
        p.lockFilePath = program.dir.path() + "/run/kelvara-ii.lock";
        Application app(p);
        app.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app.start());
        app.state.dialogs.WarningAlertText = "alert";
        QStringList openWhileShown;
        bool returned = false;
        // The case's timers end with it: none fires inside a later case.
        QObject caseScope;
        QTimer::singleShot(0, &caseScope, [&] {
            openWhileShown = app.modalWindows().openNames();
            app.linkLoss().HandleLinkLost();
        });
        QTimer::singleShot(60000, &caseScope, [&] {
            if (returned)
                return;
            ADD_FAILURE() << "still shown after the link loss";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->done(0);
        });
        c.show(app.ui());
        returned = true;
        EXPECT_TRUE(openWhileShown.contains(c.name)) << openWhileShown.join(",").toStdString();
        EXPECT_TRUE(app.modalWindows().openNames().isEmpty());
        EXPECT_FALSE(app.state.windows.WaitBoxOpen);
    }
}

TEST(ModalWindows, ScopeRegistersOnlyWhileItLivesAndCloseEndsTheNewest)
{
    ModalWindows modal;
    QDialog a, b;
    {
        ModalWindows::Scope first(modal, "History", a);
        {
            ModalWindows::Scope second(modal, "History", b);
            EXPECT_EQ(modal.dialog("History"), &b);
            EXPECT_FALSE(modal.post("History", "D")) << "a plain dialog has no mailbox";
        }
        EXPECT_EQ(modal.dialog("History"), &a);
        a.setResult(1);
        EXPECT_TRUE(modal.close("History"));
        EXPECT_EQ(a.result(), 0);
    }
    EXPECT_FALSE(modal.isOpen("History"));
    EXPECT_FALSE(modal.close("History"));
}
