// Unit windows opened at once after the remote login over TCP/IP: its OK
// enables the unit's entries while the link it queued is still coming up. A
// window opened in that gap waits for the link and then does its work, with
// what link establishment learns of the unit meanwhile (a download takes the
// unit's transfer profile); when the link does not come up, it closes as on
// link loss, the link display saying why.

#include "connection/ui/PasswordWindows.h"
#include "core/NumberText.h"
#include "core/ProgramSettings.h"
#include "core/WindowNames.h"
#include "link/ui/Frontpanel.h"
#include "remotefiles/ui/FileDownloadForm.h"
#include "remotefiles/ui/FlashDrive.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "results/ui/History.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimDownload.h"
#include "sim/SimFlash.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "support/AnsweringUi.h"
#include "support/FileContents.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

using kvtest::AnsweringUi;
using kvtest::shownWindow;

struct UnitWindowsAtLogin : ::testing::Test, kvtest::SimProgramWith<AnsweringUi> {
    std::shared_ptr<kvsim::SimFlash> flash;
    QString downloads;
    QTimer loginAnswer;
    // The unit's interface option ("OPT nn" of its version reply); empty: the
    // simulated unit's own.
    QByteArray interfaceOption;
    // At the login's OK: whether the link was up and Remote Data enabled,
    // and the interface option the program knew.
    bool upAtOk = true;
    bool entryAtOk = false;
    QByteArray codeAtOk = "?";

    void SetUp() override
    {
        installUnits([&](kvsim::SimChain& chain) {
            kvsim::SimProfile p = kvsim::defaultProfile(0);
            if (!interfaceOption.isEmpty())
                p.interfaceLine = "INTERFACE OPTION: RJ-45 ETHERNET (OPT " + interfaceOption + ")";
            p.record1 = kvsim::scrambledTestRecord(true, true, "Alpha123");
            p.record2 = kvsim::scrambledTestRecord(false, false, "Bravo456");
            kvsim::installProfile(chain.unit(0), p);
            flash = kvsim::installFlashDrive(chain, 0, kvsim::installStatusReplies(chain.unit(0)));
            kvsim::installDownload(chain, 0, flash);
        });
        ASSERT_TRUE(pointAtSim(false));
        downloads = dir.path() + "/downloads";
        ASSERT_TRUE(QDir().mkpath(downloads));
        store.setValue("General", "DownloadDirectory", downloads);
        const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key)));
        ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText));
        build();
        ui.mailboxes = &app->mailboxes;
    }
    void TearDown() override
    {
        loginAnswer.stop();
        closeProgram();
    }

    // Starts the program; the remote login is answered with the password of
    // full access, and `atOk` runs from the event loop right after its OK.
    void startAndLogIn(std::function<void()> atOk)
    {
        QObject::connect(&loginAnswer, &QTimer::timeout, [this, atOk] {
            auto* login = shownWindow<RemoteLoginForm>();
            if (!login)
                return;
            loginAnswer.stop();
            login->txtPwrd->setText("Alpha123");
            login->butOK->click();
            upAtOk = app->state.unit.LinkEstablished;
            codeAtOk = app->state.logon.InterfaceOptionCode;
            entryAtOk = app->mainWindow()->entryEnabled("MDownload");
            QTimer::singleShot(0, qApp, atOk);
        });
        loginAnswer.start(20);
        ASSERT_TRUE(app->start());
    }
    QStringList log() { return host.commandLog(); }

    // Remote Data opened at the login's OK: once it lists the files, the file
    // named is downloaded (the question answered Continue). The lines the
    // window listed; the test has failed when the list never came.
    QStringList downloadOpenedAtOk(const QByteArray& name)
    {
        QStringList listedLines;
        bool clicked = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            RemoteDirForm* f = shownWindow<RemoteDirForm>();
            if (clicked || !f || !f->butDownload->isEnabled() || !f->lblFileCount->text().endsWith("Data Files"))
                return;
            clicked = true;
            for (int row = 0; row < f->lstFiles->count(); ++row) {
                listedLines << f->lstFiles->item(row)->text();
                f->lstFiles->item(row)->setSelected(f->lstFiles->item(row)->text().startsWith(name + ' '));
            }
            QTest::mouseClick(f->butDownload, Qt::LeftButton);
        });
        user.start(5);
        startAndLogIn([this] { app->mainWindow()->remoteDataEntry(); });
        EXPECT_TRUE(kvtest::WaitUntil([&] { return clicked; }))
            << "no list: " << log().join(' ').toStdString() << " alerts " << ui.alerts.join('|').toStdString();
        EXPECT_TRUE(
            kvtest::WaitUntil([&] { return !shownWindow<RemoteDirForm>() && !shownWindow<FileDownloadForm>(); }));
        return listedLines;
    }
};

} // namespace

TEST_F(UnitWindowsAtLogin, RemoteDataOpenedAtTheOkListsTheFilesAndADownloadCompletes)
{
    const QStringList listedLines = downloadOpenedAtOk("KVA_0002.DAT");
    EXPECT_FALSE(upAtOk);
    EXPECT_TRUE(entryAtOk);
    ASSERT_EQ(listedLines.size(), 2);
    EXPECT_TRUE(listedLines[0].startsWith("KVA_0001.DAT  "));
    EXPECT_TRUE(listedLines[1].startsWith("KVA_0002.DAT  "));
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.alerts.isEmpty()) << ui.alerts.join('|').toStdString();
    const QByteArray held = host.withChain([&](kvsim::SimChain&) { return flash->file("KVA_0002.DAT")->content; });
    EXPECT_EQ(kvtest::readFile(downloads + "/KVA_0002.DAT"), held);
    // The window's drive status went out once the link was up, after the logon reads.
    const QStringList l = log();
    EXPECT_GT(l.indexOf("gtfs"), l.lastIndexOf("waev"));
    EXPECT_TRUE(app->state.unit.LinkEstablished);
}

namespace {

// A unit of each interface option, and what a download of a file of 40,000
// bytes over TCP/IP is with its profile: the segments asked for, the first and
// last block of the file and the number of blocks, and the time estimate.
struct ProfileCase {
    QByteArray option;
    QStringList fgets;
    QString firstFupl, lastFupl;
    int fupls;
    QString estimate;
};

const QString ProfileFile = "KVA_0009.DAT";

QStringList segments(const QStringList& offsetsAndLengths)
{
    QStringList out;
    for (const QString& s : offsetsAndLengths)
        out << "fget " + s + " " + ProfileFile;
    return out;
}

const QStringList WholeSegments = segments({"00000000 00008000", "00008000 00001E00"});
const QStringList HalfSegments = segments({"00000000 00004000", "00004000 00004000", "00008000 00001E00"});

const ProfileCase ProfileCases[] = {
    {"00", WholeSegments, "fupl 0000 0800", "fupl 1800 0500", 16 + 4, "17 Sec"},
    {"01", WholeSegments, "fupl 0000 0800", "fupl 1800 0500", 16 + 4, "18 Sec"},
    {"02", WholeSegments, "fupl 0000 0800", "fupl 1800 0500", 16 + 4, "18 Sec"},
    {"03", WholeSegments, "fupl 0000 0800", "fupl 1800 0500", 16 + 4, "18 Sec"},
    {"04", HalfSegments, "fupl 0000 0200", "fupl 1C00 0100", 32 + 32 + 15, "42 Sec"},
    {"05", HalfSegments, "fupl 0000 0200", "fupl 1C00 0100", 32 + 32 + 15, "1 Minute"},
    {"06", WholeSegments, "fupl 0000 0400", "fupl 1C00 0100", 32 + 8, "29 Sec"},
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << "option " << c.option.constData(); }

struct RemoteDataProfileAtLogin : UnitWindowsAtLogin, ::testing::WithParamInterface<ProfileCase> {
    RemoteDataProfileAtLogin() { interfaceOption = GetParam().option; }
};

} // namespace

// The window opens before link establishment read the unit's version and with
// it its interface option: the download and its estimate still take the
// unit's profile.
TEST_P(RemoteDataProfileAtLogin, DownloadAndEstimateTakeTheUnitsProfile)
{
    const ProfileCase& c = GetParam();
    QByteArray content(40000, '\0');
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7 + i / 251) & 0xFF);
    host.withChain([&](kvsim::SimChain&) {
        flash->files << kvsim::SimFlashFile{ProfileFile.toLatin1(), content, kvsim::FatTime(10, 0, 0),
                                            kvsim::FatDate(2011, 10, 1), false};
    });
    downloadOpenedAtOk(ProfileFile.toLatin1());
    EXPECT_FALSE(upAtOk);
    EXPECT_TRUE(codeAtOk.isEmpty()) << "the window opened before the unit's option was known: " << codeAtOk.constData();
    EXPECT_EQ(app->state.logon.InterfaceOptionCode, c.option);

    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0], "You selected " + ProfileFile + " remote file. \r\nTypical download time is " + c.estimate
                                   + ".\r\n(Analog modem rates will be longer)\r\n"
                                     "Are you sure you want to start this download?");
    QStringList fgets, fupls;
    for (const QString& command : log()) {
        if (command.startsWith("fget "))
            fgets << command;
        else if (command.startsWith("fupl "))
            fupls << command;
    }
    EXPECT_EQ(fgets, c.fgets);
    ASSERT_FALSE(fupls.isEmpty());
    EXPECT_EQ(fupls.first(), c.firstFupl);
    EXPECT_EQ(fupls.last(), c.lastFupl);
    EXPECT_EQ(fupls.size(), c.fupls);
    EXPECT_TRUE(ui.alerts.isEmpty()) << ui.alerts.join('|').toStdString();
    EXPECT_EQ(kvtest::readFile(downloads + "/" + ProfileFile), content);
}

INSTANTIATE_TEST_SUITE_P(EveryInterfaceOption, RemoteDataProfileAtLogin, ::testing::ValuesIn(ProfileCases),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             return "Option" + info.param.option.toStdString();
                         });

TEST_F(UnitWindowsAtLogin, FlashDriveSpaceOpenedAtTheOkShowsTheSpace)
{
    QString capacity, free;
    bool chart = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        FlashDrive* f = shownWindow<FlashDrive>();
        if (!f || !f->butClose->isEnabled())
            return;
        capacity = f->lblCapacityResp->text();
        free = f->lblFreeResp->text();
        chart = f->MSChart1->isVisible();
        QTest::mouseClick(f->butClose, Qt::LeftButton);
    });
    user.start(5);
    startAndLogIn([this] { app->showWindow("FlashDrive"); });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !capacity.isEmpty() && !shownWindow<FlashDrive>(); }));
    user.stop();
    EXPECT_FALSE(upAtOk);
    EXPECT_EQ(capacity, "2,000,000,000");
    const std::int64_t used = host.withChain([&](kvsim::SimChain&) { return flash->usedBytes(); });
    EXPECT_EQ(free, GroupedNumber(2000000000 - used));
    EXPECT_TRUE(chart);
}

// The unit falls silent at the OK: the window waits while establishment
// tries, then closes as on link loss (the link display says the link is
// down, the unit's entries are disabled); its work never reaches the unit,
// not even once the link is back.
TEST_F(UnitWindowsAtLogin, ALinkThatNeverComesUpClosesTheWaitingWindowAsOnLinkLoss)
{
    bool shown = false;
    startAndLogIn([this, &shown] {
        host.withChain([](kvsim::SimChain& c) { c.knobs.silent = true; });
        QTimer::singleShot(0, qApp, [&shown] { shown = shownWindow<RemoteDirForm>() != nullptr; });
        app->mainWindow()->remoteDataEntry();
    });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return shown; }));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !shownWindow<RemoteDirForm>(); }));
    EXPECT_EQ(app->frontpanel()->linkCaption(), "Link Down");
    EXPECT_FALSE(app->mainWindow()->entryEnabled("MDownload"));
    EXPECT_FALSE(app->state.cmd.neighbours.RemoteDirActive);
    EXPECT_FALSE(app->state.unit.LinkEstablished);

    host.withChain([](kvsim::SimChain& c) { c.knobs.silent = false; });
    ASSERT_TRUE(linkUp());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return app->mainWindow()->entryEnabled("MDownload"); }));
    QTest::qWait(500);
    EXPECT_EQ(log().count("gtfs"), 0);
    EXPECT_EQ(shownWindow<RemoteDirForm>(), nullptr);
}

// History opened in the gap while link establishment already resets a unit
// that fell silent at the OK: its "Loading..." gives way to the link's state
// at the next reset, as for a window opened before the first reset, while the
// window still waits for the link.
TEST_F(UnitWindowsAtLogin, HistoryOpenedWhileTheLinkResetsShowsTheLinkDown)
{
    app->execDialog = [](QDialog& d) { return d.exec(); };
    bool ok = false;
    startAndLogIn([this, &ok] {
        host.withChain([](kvsim::SimChain& c) { c.knobs.silent = true; });
        ok = true;
    });
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        return ok && app->state.unit.EntriesAheadOfLink && app->state.unit.CurrentLinkState == LinkState::Resetting
            && app->frontpanel()->linkCaption() == "Link Down";
    }));
    // Watched from inside the window's modal show, which the user then
    // closes. Its loading notice is up from the moment it shows.
    bool opened = false, linkDown = false, stillWaiting = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shownWindow<History>() || linkDown || app->frontpanel()->linkCaption() != "Link Down")
            return;
        linkDown = true;
        stillWaiting = app->state.unit.EntriesAheadOfLink;
        app->closeWindow(WindowName::History);
    });
    watch.start(5);
    QTimer::singleShot(0, qApp, [this, &opened] {
        opened = true;
        app->showWindow(WindowName::History);
    });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return opened && !shownWindow<History>(); }));
    watch.stop();
    EXPECT_TRUE(linkDown) << "caption " << app->frontpanel()->linkCaption().toStdString();
    EXPECT_TRUE(stillWaiting) << "shown while the window waited for the link, not by its end";
}
