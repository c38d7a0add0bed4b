// Pastes into a site's notes under a real X server: with nobody owning the
// clipboard or the selection (a fresh desktop, or the program that copied has
// ended) nothing comes in and the program goes on; the text of another
// program that owns the clipboard comes in. The site window is opened from
// the main window's menu, in a child process, so that a crash fails the test.

#include "connection/SiteDatabase.h"
#include "connection/ui/DialWindows.h"
#include "core/MenuNames.h"
#include "core/WindowNames.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "support/OutsideProgram.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"
#include "support/UnderX.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Whether the X server holds anything for the clipboard (or the selection):
// data with no format at all is what Qt gives when nobody owns it.
bool nobodyOwns(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return !data || data->formats().isEmpty();
}

void pastesIntoTheNotes(DialDataBase& w, const kvtest::RecordingUi& ui)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(kvtest::WaitForWindowActive(&w));
    QPlainTextEdit* notes = w.Text1;
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    ASSERT_EQ(notes->toPlainText(), "gate");
    auto ctrlV = [&] { QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier); };

    // Nobody owns the clipboard or the selection: Ctrl+V and the middle
    // button paste nothing, and say nothing.
    ASSERT_TRUE(nobodyOwns(QClipboard::Clipboard));
    ASSERT_TRUE(nobodyOwns(QClipboard::Selection));
    ctrlV();
    QTest::mouseClick(notes->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_EQ(notes->toPlainText(), "gate");

    // Another program copied: its text comes in.
    {
        kvtest::OutsideProgram owner(KELVARA_CLIPBOARD_OWNER, {" code 7"});
        ASSERT_TRUE(owner.start()) << owner.problem();
        ASSERT_TRUE(owner.waitForOutput("owned\n")) << owner.problem();
        ASSERT_TRUE(kvtest::WaitUntil([] { return QGuiApplication::clipboard()->text() == " code 7"; }));
        notes->moveCursor(QTextCursor::End);
        ctrlV();
        EXPECT_EQ(notes->toPlainText(), "gate code 7");

        // It ends, and with it what it copied.
        owner.closeInput();
        ASSERT_TRUE(owner.finish().ok()) << owner.problem();
    }
    ASSERT_TRUE(kvtest::WaitUntil([] { return nobodyOwns(QClipboard::Clipboard); }));
    ctrlV();
    EXPECT_EQ(notes->toPlainText(), "gate code 7");
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();

    QTest::mouseClick(w.sscCancel, Qt::LeftButton);
}

// In the child, on the X server of its own.
void pasteFromTheSiteWindow()
{
    kvtest::FakeProgram program;
    const QString path = program.dir.path() + "/KELVARA.MDB";
    {
        SiteDatabase db;
        ASSERT_NE(db.open(path), SiteDatabase::OpenResult::Failed) << db.errorText().toStdString();
        ASSERT_TRUE(db.insert({"Depot", "5551234", "gate"})) << db.errorText().toStdString();
    }
    program.pointAtFakeSerial();
    Application app(program.parts());
    bool siteWindowShown = false;
    app.execDialog = [&](QDialog& d) {
        if (d.objectName() != WindowName::DialDataBase)
            return int(QDialog::Rejected);
        siteWindowShown = true;
        pastesIntoTheNotes(static_cast<DialDataBase&>(d), program.ui);
        return d.result();
    };
    ASSERT_TRUE(kvtest::StartProgram(app));
    app.state.connection.SiteDatabasePath = path;
    app.mainWindow()->commEntry(MenuName::MCommDial);
    EXPECT_TRUE(siteWindowShown);
    app.mainWindow()->close();
}

} // namespace

TEST(SiteNotesUnderX, NothingComesInWhenNobodyOwnsTheClipboardAndAnotherProgramsTextDoes)
{
    kvtest::RunUnderX(QString(), pasteFromTheSiteWindow);
}
