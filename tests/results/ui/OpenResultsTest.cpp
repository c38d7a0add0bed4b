// The saved-results window offscreen: File > Open of a generated file shows
// its site and saved date; OK hands the viewer a report in the run's folder;
// a corrupt file says so and closes the window; exit removes the folder.

#include "results/SavedResultsFile.h"
#include "results/SavedResultsGenerator.h"
#include "results/ui/OpenResults.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "support/FifoTrap.h"
#include "support/FileContents.h"
#include "support/FileSizeLimit.h"
#include "support/OutsideProgram.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

// Each test gets a FakeProgram, with its folder dir, fake ui and serial line, and an application
// started over it. path is the file the test opens.
struct OpenResultsWindow : ::testing::Test, FakeProgram {
    std::unique_ptr<Application> app;
    QString path;

    void SetUp() override { start(parts()); }
    void start(const ApplicationParts& p)
    {
        app = std::make_unique<Application>(p);
        // Dialogs shown while the application starts are answered Rejected at once, so start()
        // does not wait on them. Afterwards, dialogs run modally for real.
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        ASSERT_TRUE(app->start());
        app->execDialog = [](QDialog& d) { return d.exec(); };
    }
    void write(const QByteArray& text)
    {
        // Every file written is KVC_0001.DAT in the fixture folder. Its fixed modification time
        // gives the window a saved date to show.
        path = dir.filePath("KVC_0001.DAT");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setFileTime(QDateTime(QDate(2011, 3, 15), QTime(9, 8, 7)), QFileDevice::FileModificationTime);
    }
    // Opens the file through File > Open; body runs inside the window's show.
    bool open(const std::function<void(OpenResults*)>& body)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = dynamic_cast<OpenResults*>(app->modalWindows().dialog("OpenResults"));
            if (ran || !w || !w->isVisible())
                return;
            ran = true;
            body(w);
            if (app->modalWindows().dialog("OpenResults") == w)
                w->done(0);
        });
        poll.start();
        app->mainWindow()->openFileNames(path);
        // This is false when the window was never seen visible, as with a corrupt file that closes
        // itself.
        return ran;
    }
};

SavedResultsSpec savedFixture()
{
    SavedResultsSpec s;
    // The nine bytes at 281 are what the window shows as the site name: "MAIN ST" padded with two
    // NULs.
    s.image.replace(281, 9, QByteArray("MAIN ST\0\0", 9));
    // Only the current 15-minute record is set, and it is the view shown by default.
    s.current15 = SavedRecord(QByteArray("\x30\x14\x00\x15\x03\x11", 6), {1, 2, 3, 4, 5, 6, 7, 8, 9},
                              {9, 8, 7, 6, 5, 4, 3, 2, 1}, 0, 0, 0);
    return s;
}

} // namespace

TEST_F(OpenResultsWindow, ShowsTheFileAndHandsEachReportToTheViewer)
{
    write(BuildSavedResults(savedFixture()));
    QStringList shown;
    ASSERT_TRUE(open([&](OpenResults* w) {
        // OK is enabled once the file has been read, so the test waits for that before checking
        // the labels.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w->butOK->isEnabled(); }));
        EXPECT_EQ(w->lblSiteName->text(), "MAIN ST");
        EXPECT_FALSE(w->lblDateTime->text().isEmpty());
        EXPECT_EQ(w->cbxViewType->currentText(), "Current 15-minutes");
        // Each OK click writes one report and hands it over; two clicks give two files with
        // different names.
        QTest::mouseClick(w->butOK, Qt::LeftButton);
        QTest::mouseClick(w->butOK, Qt::LeftButton);
        shown = ui.textFiles;
    }));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown[0], shown[1]);
    const QString text = QString::fromUtf8(readFile(shown[0]));
    auto file = ReadSavedResultsFile(path);
    ASSERT_TRUE(file);
    // The expected text is the type 1 report built straight from the file; both texts have every
    // Printed On line removed before comparing.
    const QString expected = SavedResultsReport(*file, 1, QDateTime());
    // Equal but for the printed-on moment.
    auto withoutPrinted = [](QString t) { return t.remove(QRegularExpression(" *Printed On [^\r]*\r\n")); };
    EXPECT_EQ(withoutPrinted(text), withoutPrinted(expected));
    EXPECT_EQ(app->state.commands.print.CurrentReportType, 1);
    const QString folder = QFileInfo(shown[0]).absolutePath();
    // Closing the main window and destroying the application is the exit that must remove the
    // report folder.
    app->mainWindow()->close();
    app.reset();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the run's report folder goes at exit";
}

TEST_F(OpenResultsWindow, CorruptFileSaysSoAndCloses)
{
    write("not a saved results file\r\n");
    // A corrupt file is refused while loading: one message naming the path, the window closes
    // itself and no report is handed over.
    open([](OpenResults*) {});
    EXPECT_FALSE(app->modalWindows().isOpen("OpenResults")) << "the window closed itself";
    ASSERT_EQ(ui.platformMessages.size(), 1);
    EXPECT_EQ(ui.platformMessages[0], "Kelvara II|" + path + " is not a KV II saved result file or it is corrupt.");
    EXPECT_TRUE(ui.textFiles.isEmpty());
}

TEST_F(OpenResultsWindow, TheSetupsViewIsTheImagesReportWithNoUnitCommand)
{
    SavedResultsSpec s = savedFixture();
    // A real setups image replaces the default one, so the site name bytes are written into it
    // again at 281.
    QFile img(QStringLiteral(KELVARA_TEST_DATA "/setups/opt4_gsm.img"));
    ASSERT_TRUE(img.open(QIODevice::ReadOnly));
    s.image = img.readAll();
    s.image.replace(281, 9, QByteArray("MAIN ST\0\0", 9));
    write(BuildSavedResults(s));
    QStringList shown;
    const qsizetype writesBefore = serial.written.size();
    ASSERT_TRUE(open([&](OpenResults* w) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w->butOK->isEnabled(); }));
        // Combo index 6 gives report type 7, as index 0 gave type 1; the report file is named
        // after the view.
        w->cbxViewType->setCurrentIndex(6);
        EXPECT_EQ(w->cbxViewType->currentText(), "Kelvara II Setups");
        QTest::mouseClick(w->butOK, Qt::LeftButton);
        shown = ui.textFiles;
    }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(QFileInfo(shown[0]).fileName().startsWith("Kelvara II Setups"));
    auto file = ReadSavedResultsFile(path);
    ASSERT_TRUE(file);
    auto withoutPrinted = [](QString t) { return t.remove(QRegularExpression(" *Printed On [^\r]*\r\n")); };
    const QString text = QString::fromUtf8(readFile(shown[0]));
    EXPECT_EQ(withoutPrinted(text), withoutPrinted(SavedResultsReport(*file, 7, QDateTime())));
    EXPECT_TRUE(text.contains("Interface Option:                       CELLULAR (GSM) (OPT 04)\r\n"));
    EXPECT_EQ(app->state.commands.print.CurrentReportType, 7);
    EXPECT_TRUE(ui.platformMessages.isEmpty());
    // The serial write count is taken before the window opens, so any command sent to a unit while
    // the setups report is built would show here.
    EXPECT_EQ(serial.written.size(), writesBefore) << "nothing asked of a unit";
}

TEST_F(OpenResultsWindow, ADirectoryGivenAsTheFileIsNamedAsNotASavedResultsFile)
{
    path = dir.filePath("KVC_0002.DAT");
    // A directory carries a saved-results name. The window is built directly and readFile is
    // called without showing the window.
    ASSERT_TRUE(QDir().mkpath(path));
    OpenResults w(app->state, ui, path, [] { return QString(); }, nullptr);
    EXPECT_FALSE(w.readFile());
    ASSERT_EQ(ui.platformMessages.size(), 1);
    EXPECT_EQ(ui.platformMessages[0], "Kelvara II|" + path + " is not a KV II saved result file or it is corrupt.");
    // After the refusal, OK stays disabled.
    EXPECT_FALSE(w.butOK->isEnabled());
}

TEST_F(OpenResultsWindow, AReportThatDoesNotFitOnTheDiskIsSaidAndNotShown)
{
    SavedResultsSpec s = savedFixture();
    for (int i = 0; i < 200; ++i) // about 14,000 bytes of events report
        s.events << QByteArray("\x00\x10\x30\x17\x01\x15\x03\x11", 8);
    write(BuildSavedResults(s));
    QStringList shown;
    QStringList folder;
    ASSERT_TRUE(open([&](OpenResults* w) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w->butOK->isEnabled(); }));
        QTest::mouseClick(w->butOK, Qt::LeftButton); // a small report first: it fits
        ASSERT_EQ(ui.textFiles.size(), 1);
        // Index 3 picks the long events view.
        w->cbxViewType->setCurrentIndex(3);
        {
            // The size limit holds only inside this block, so only the second report is written
            // under it.
            FileSizeLimit disk(4096);
            ASSERT_TRUE(disk.ok());
            QTest::mouseClick(w->butOK, Qt::LeftButton);
        }
        shown = ui.textFiles;
        // Hidden files are listed too, so nothing left behind in the folder escapes the check.
        folder = QDir(QFileInfo(shown[0]).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(w->isVisible()) << "the window stays for another view";
    }));
    EXPECT_EQ(shown.size(), 1) << "the cut report is not shown";
    ASSERT_EQ(ui.platformMessages.size(), 1);
    // The refusal is a single message ending in the system's file-too-large text.
    EXPECT_TRUE(ui.platformMessages[0].endsWith(": File too large")) << ui.platformMessages[0].toStdString();
    EXPECT_EQ(folder, QStringList{QFileInfo(shown[0]).fileName()}) << "no partial report is left";
}

TEST_F(OpenResultsWindow, TheProgramsOwnViewerCanBeScrolledWhileTheWindowIsOpenAndAfter)
{
    // The program's own services: offscreen there is no desktop text viewer,
    // so the report opens in the program's own window.
    app->mainWindow()->close();
    // The application is rebuilt without the fake ui, so reports go to the program's own viewer
    // window.
    app.reset();
    ApplicationParts p = parts();
    p.ui = nullptr;
    start(p);
    SavedResultsSpec s = savedFixture();
    for (int i = 0; i < 200; ++i)
        s.events << QByteArray("\x00\x10\x30\x17\x01\x15\x03\x11", 8);
    write(BuildSavedResults(s));

    QPointer<QPlainTextEdit> viewer;
    // Page Down typed into the viewer's window, as the window system hands it on.
    auto pagesDown = [&viewer] {
        // pagesDown starts at the top and reports whether one Page Down, sent to the viewer's
        // window handle, moved the scroll bar.
        QScrollBar* bar = viewer->verticalScrollBar();
        bar->setValue(0);
        QTest::keyClick(viewer->window()->windowHandle(), Qt::Key_PageDown);
        return bar->value() > 0;
    };
    ASSERT_TRUE(open([&](OpenResults* w) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w->butOK->isEnabled(); }));
        w->cbxViewType->setCurrentIndex(3);
        QTest::mouseClick(w->butOK, Qt::LeftButton);
        // The viewer is found after OK as the visible plain-text editor among all widgets.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* text = qobject_cast<QPlainTextEdit*>(widget); text && text->isVisible())
                viewer = text;
        ASSERT_TRUE(viewer);
        // Keys arrive only once the viewer's window is exposed.
        ASSERT_TRUE(kvtest::WaitForWindowExposed(viewer->window()));
        EXPECT_TRUE(pagesDown()) << "the viewer takes keys while the saved-results window is open";
    }));
    // The QPointer turns null if the viewer is destroyed, so this shows the viewer outlived the
    // saved-results window.
    ASSERT_TRUE(viewer) << "the viewer stays after the saved-results window closed";
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->toPlainText().contains("--Date--"));
    EXPECT_TRUE(pagesDown());
}

// A FIFO named like a saved-results file, or a link to one, is never opened
// (it would hold the whole program until something wrote to it): it is not a
// saved-results file.
TEST_F(OpenResultsWindow, AFifoOrALinkToOneIsNotASavedResultsFileAndIsNeverOpened)
{
    // FifoTrap makes a FIFO and records whether anything opened it for reading.
    kvtest::FifoTrap trap(dir.filePath("fifo"));
    ASSERT_TRUE(trap.made());
    // KVC_0004.DAT is a link to the FIFO, so both the FIFO itself and a saved-results name
    // pointing at it are tried.
    ASSERT_TRUE(QFile::link(dir.filePath("fifo"), dir.filePath("KVC_0004.DAT")));
    for (const QString& name : {QString("fifo"), QString("KVC_0004.DAT")}) {
        SCOPED_TRACE(name.toStdString());
        // Messages are cleared for each name, so each path must give exactly one.
        ui.platformMessages.clear();
        path = dir.filePath(name);
        OpenResults w(app->state, ui, path, [] { return QString(); }, nullptr);
        EXPECT_FALSE(w.readFile());
        ASSERT_EQ(ui.platformMessages.size(), 1);
        EXPECT_EQ(ui.platformMessages[0], "Kelvara II|" + path + " is not a KV II saved result file or it is corrupt.");
    }
    // Both paths must be refused without the FIFO ever being opened.
    EXPECT_FALSE(trap.opened()) << "the FIFO was opened for reading";
}
