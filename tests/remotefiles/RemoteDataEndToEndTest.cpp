// The Remote Data and Flash Drive windows in the whole program against the
// simulated unit and its flash drive, over both lines: a pseudo-terminal (a
// local serial link) and direct TCP/IP (a remote session, logged in with the
// right to the unit's data). A visit from the drive status to the filtered
// list, every drive status with its alert, halting a recording, deleting
// files, the include boxes, link loss, listings stopped with ESC at their
// bounds; over the pseudo-terminal alone, the "hvf1"/"hvf0" pairs of a unit
// with interface option 01.

#include "connection/ui/PasswordWindows.h"
#include "core/NumberText.h"
#include "core/ProgramSettings.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "remotefiles/RemoteFileReplies.h"
#include "remotefiles/ui/FlashDrive.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "sim/SimFlash.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "sim/SimScenario.h"
#include "support/AnsweringUi.h"
#include "support/FileDialogAnswer.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QChartView>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>

using namespace kv;

namespace {

using kvtest::AnsweringUi;
using kvtest::shownWindow;

// Tells of the first show of a window that matches, then goes.
struct ShowWatch : QObject {
    std::function<bool(QObject*)> match;
    std::function<void(QWidget*)> then;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && match(o)) {
            qApp->removeEventFilter(this);
            then(static_cast<QWidget*>(o));
            deleteLater();
        }
        return false;
    }
};

// The program on one line; serial: the pseudo-terminal, else TCP/IP.
struct RemoteData : ::testing::Test, kvtest::SimProgramWith<AnsweringUi> {
    std::shared_ptr<kvsim::SimFlash> flash;
    bool serial = true;
    bool scriptDone = false;
    QPointer<QObject> showWatch;
    QTimer loginAnswer;

    void start(const QByteArray& interfaceOption = "02", const std::function<void(kvsim::SimFlash&)>& drive = {})
    {
        installUnits([&](kvsim::SimChain& chain) {
            kvsim::SimProfile p = kvsim::defaultProfile(0);
            p.interfaceLine = "INTERFACE OPTION: SERIAL (OPT " + interfaceOption + ")";
            if (!serial) {
                p.record1 = kvsim::scrambledTestRecord(true, true, "Alpha123");
                p.record2 = kvsim::scrambledTestRecord(false, false, "Bravo456");
            }
            kvsim::installProfile(chain.unit(0), p);
            flash = kvsim::installFlashDrive(chain, 0, kvsim::installStatusReplies(chain.unit(0)));
            if (drive)
                drive(*flash);
        });
        ASSERT_TRUE(pointAtSim(serial));
        store.setValue("General", "DownloadDirectory", dir.path() + "/downloads");
        if (!serial) {
            // A remote session: logged in with the record that may reach the data.
            const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
            ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key)));
            ASSERT_TRUE(StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText));
            QObject::connect(&loginAnswer, &QTimer::timeout, [] {
                if (auto* login = shownWindow<RemoteLoginForm>()) {
                    login->txtPwrd->setText("Alpha123");
                    login->butOK->click();
                }
            });
            loginAnswer.start(50);
        }
        build();
        ui.mailboxes = &app->mailboxes;
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(linkUp());
        ASSERT_FALSE(app->state.access.ReadOnlyAccess);
    }
    void TearDown() override
    {
        loginAnswer.stop();
        closeProgram();
    }

    template <class F>
    auto onDrive(F f)
    {
        return host.withChain([&](kvsim::SimChain&) { return f(*flash); });
    }
    QStringList log() { return host.commandLog(); }
    QStringList fileCommands()
    {
        QStringList out;
        for (const QString& c : log())
            if (c.startsWith("fdat ") || c.startsWith("fsiz ") || c.startsWith("fdel "))
                out << c;
        return out;
    }
    // A listing streamed quickly, as a unit on a fast line would send it
    // (4 MB/s at most).
    void fastStreams()
    {
        host.withChain([](kvsim::SimChain& c) {
            c.knobs.streamPaceTicks = 0;
            c.knobs.streamChunkBytes = 4096;
        });
    }
    // The unit was stopped with ESC while it still sent its listing.
    void expectListingStopped()
    {
        const QStringList l = log();
        const qsizetype fdir = l.lastIndexOf("fdir");
        EXPECT_GT(l.indexOf("<ESC>", fdir), fdir);
        EXPECT_EQ(onDrive([](kvsim::SimFlash& d) { return *d.listingsSentWhole; }), 0);
    }

    // Runs the script as soon as a window of the kind is shown (it runs inside
    // that window's modal loop), then opens the Remote Data window from the menu.
    // The window's show is caught as it happens, so a window that closes again
    // at once (an alert right after the drive status) is not missed.
    template <typename T>
    void whenShown(std::function<void(T&)> script)
    {
        scriptDone = false;
        delete showWatch.data();
        auto* watch = new ShowWatch;
        showWatch = watch;
        watch->then = [this, script](QWidget* shown) {
            QPointer<T> w(qobject_cast<T*>(shown));
            // Once the show is handled: still inside the window's loop, before
            // any reply of the unit can close it.
            QTimer::singleShot(0, qApp, [this, w, script] {
                if (!w) {
                    ADD_FAILURE() << "the window went before its script ran";
                    return;
                }
                script(*w);
                scriptDone = true;
            });
        };
        watch->match = [](QObject* o) { return qobject_cast<T*>(o) != nullptr; };
        qApp->installEventFilter(watch);
    }
    void openRemoteData(std::function<void(RemoteDirForm&)> script)
    {
        whenShown<RemoteDirForm>(std::move(script));
        app->mainWindow()->remoteDataEntry();
        EXPECT_TRUE(kvtest::WaitUntil([this] { return scriptDone && !shownWindow<RemoteDirForm>(); }));
    }
    // The file list once the visit has shown it.
    static bool listed(RemoteDirForm& f)
    {
        return kvtest::WaitUntil(
            [&] { return f.lblFileCount->text().contains("Data Files") && f.butCancel->isEnabled(); });
    }
    static QStringList lines(RemoteDirForm& f)
    {
        QStringList out;
        for (int i = 0; i < f.lstFiles->count(); ++i)
            out << f.lstFiles->item(i)->text();
        return out;
    }
    QString expectedLine(const QByteArray& name)
    {
        return onDrive([&](kvsim::SimFlash& d) {
            const kvsim::SimFlashFile* file = d.file(name);
            RemoteDirEntry e;
            e.name = name;
            e.usable = true;
            const std::uint16_t t = file->fatTime, dt = file->fatDate;
            e.dateText = FileDateText(" $" + QByteArray::number(t & 0xFF, 16) + " $" + QByteArray::number(t >> 8, 16)
                                      + " $" + QByteArray::number(dt & 0xFF, 16) + " $"
                                      + QByteArray::number(dt >> 8, 16) + " $20");
            e.sizeText = "  " + FileSizeText(std::int32_t(file->content.size()));
            return e.line();
        });
    }
};

// The main paths run over both lines.
struct RemoteDataLines : RemoteData, ::testing::WithParamInterface<bool> {
    RemoteDataLines() { serial = GetParam(); }
};

} // namespace

TEST_P(RemoteDataLines, VisitListsDatesAndSizesThroughTheIncludeBoxes)
{
    // Interface option 01 over TCP/IP: still no "hvf1" (only on a local link).
    const QByteArray option = serial ? "02" : "01";
    start(option);
    ASSERT_EQ(app->state.logon.InterfaceOptionCode, option);
    QStringList waitTexts;
    openRemoteData([&](RemoteDirForm& f) {
        EXPECT_EQ(f.windowTitle(), "Remote Data Files");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return lines(f).contains("         Scanning Remote Files"); }));
        EXPECT_FALSE(f.butCancel->isEnabled());
        ASSERT_TRUE(listed(f)) << f.lblFileCount->text().toStdString();
        // PRI captures only, by default.
        EXPECT_EQ(lines(f), (QStringList{expectedLine("KVA_0001.DAT"), expectedLine("KVA_0002.DAT")}));
        EXPECT_TRUE(lines(f)[1].startsWith("KVA_0002.DAT  09/22/11 11:27:20  "));
        EXPECT_EQ(f.lblFileCount->text(), "2 Data Files");
        EXPECT_EQ(f.txtDir->text(), dir.path() + "/downloads");
        EXPECT_EQ(app->frontpanel()->lamp(7), app->state.colours.OffLedColour);

        // The boxes list anew from memory: no unit exchange, the selection dropped.
        const int before = int(log().size());
        f.lstFiles->item(0)->setSelected(true);
        QTest::mouseClick(f.chkInclAudio, Qt::LeftButton);
        EXPECT_EQ(lines(f), (QStringList{expectedLine("KVA_0001.AU"), expectedLine("KVA_0001.DAT"),
                                         expectedLine("KVA_0002.AU"), expectedLine("KVA_0002.DAT")}));
        EXPECT_TRUE(lines(f)[0].startsWith("KVA_0001.AU   "));
        EXPECT_TRUE(f.lstFiles->selectedItems().isEmpty());
        QTest::mouseClick(f.chkInclResult, Qt::LeftButton);
        EXPECT_EQ(f.lblFileCount->text(), "6 Data Files");
        QTest::mouseClick(f.chkInclAudio, Qt::LeftButton);
        EXPECT_EQ(lines(f), (QStringList{expectedLine("KVA_0001.DAT"), expectedLine("KVA_0002.DAT"),
                                         expectedLine("KVB_0001.DAT"), expectedLine("KVC_0001.DAT")}));
        QTest::qWait(100);
        EXPECT_EQ(int(log().size()) - before, count("winr 00") - int(log().mid(0, before).count("winr 00")))
            << "only polls went to the unit";
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    // One date and one size per data file, nothing for the text file or the directory.
    const QStringList files = fileCommands();
    EXPECT_EQ(files.size(), 12);
    for (const char* name : {"KVA_0001.DAT", "KVA_0001.AU", "KVA_0002.DAT", "KVA_0002.AU", "KVB_0001.DAT", "KVC_0001.DAT"}) {
        EXPECT_EQ(files.count(QString("fdat ") + name), 1) << name;
        EXPECT_EQ(files.count(QString("fsiz ") + name), 1) << name;
    }
    EXPECT_EQ(count("hvf1") + count("hvf0"), 0) << "only for interface option 01 on a local link";
    EXPECT_TRUE(ui.alerts.isEmpty());
    EXPECT_EQ(app->state.shell.general.DownloadAudioOpt, 0);
    EXPECT_EQ(app->state.shell.general.DownloadResultsOpt, 1);
    EXPECT_FALSE(app->state.cmd.neighbours.RemoteDirActive);
}

TEST_P(RemoteDataLines, EveryDriveStatusHasItsAlert)
{
    start();
    struct Case {
        std::function<void(kvsim::SimFlash&)> set;
        QString alert;
    };
    const Case cases[] = {
        {[](kvsim::SimFlash& d) { d.present = false; }, "USB Drive not detected.\r\nDownload canceled."},
        {[](kvsim::SimFlash& d) { d.busy = true; }, "USB Drive is currently busy. \r\nPlease try again later."},
        {[](kvsim::SimFlash& d) { d.scanningFreeSpace = true; },
         "USB Drive is busy calculating free space. \r\nPlease try again later."},
        {[](kvsim::SimFlash& d) { d.failNext("gtfs", "1000x0"); }, "USB Drive Error.\r\nDownload canceled."},
        {[](kvsim::SimFlash& d) { d.failNext("gtfs", "gtfs?", 3); },
         "Intermittent communication link.\r\nPlease try again."},
        {[](kvsim::SimFlash& d) { d.failNext("gtfs", "10000"); }, ""}, // another length: the old-firmware warning
    };
    for (const Case& c : cases) {
        onDrive([&](kvsim::SimFlash& d) {
            kvsim::SimFlash fresh;
            fresh.chain = d.chain;
            fresh.status = d.status;
            d = fresh;
            c.set(d);
        });
        ui.alerts.clear();
        const int oldBefore = ui.oldFirmwareWarnings;
        whenShown<RemoteDirForm>([](RemoteDirForm&) {});
        app->mainWindow()->remoteDataEntry();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return scriptDone; }));
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(ui.alerts.isEmpty());
            EXPECT_EQ(ui.oldFirmwareWarnings, oldBefore + 1);
        } else {
            EXPECT_EQ(ui.alerts, QStringList{c.alert});
        }
        EXPECT_EQ(count("fdir"), 0);
        EXPECT_FALSE(app->state.cmd.neighbours.RemoteDirActive);
        EXPECT_TRUE(app->state.unit.LinkEstablished);
    }
    EXPECT_TRUE(ui.questions.isEmpty());
}

// Each step of a visit (drive status, listing, dates, sizes) starts as the
// one before it ends, never at a tick: with the engine's tick held, the whole
// visit still reaches its list, and no tick was taken meanwhile.
TEST_P(RemoteDataLines, VisitStepsFollowEachOtherWithoutATick)
{
    start();
    // Polling as usual (past the wait after the first reply), in a pause.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return app->state.unit.PollPhase == 3; }));
    QTimer& tick = app->frontpanel()->timer1();
    tick.stop();
    const std::uint64_t ticks = app->engine().TicksTaken;
    const int visits = count("gtfs");
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f)) << f.lblFileCount->text().toStdString();
        EXPECT_EQ(lines(f), (QStringList{expectedLine("KVA_0001.DAT"), expectedLine("KVA_0002.DAT")}));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    EXPECT_EQ(app->engine().TicksTaken, ticks);
    tick.start(app->state.timeouts.TimerIntervalMs);
    EXPECT_EQ(count("gtfs"), visits + 1);
    EXPECT_EQ(count("fdir"), 1);
    EXPECT_EQ(fileCommands().size(), 12);
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_P(RemoteDataLines, RecordingQuestionHaltsWithPrisOrCloses)
{
    start("02", [](kvsim::SimFlash& d) { d.recordingPri = true; });
    ui.answer = 0;
    whenShown<RemoteDirForm>([](RemoteDirForm&) {});
    app->mainWindow()->remoteDataEntry();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return scriptDone && !shownWindow<RemoteDirForm>(); }));
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].startsWith("USB Drive is currently recording PRI Data.\r\n"));
    EXPECT_EQ(count("pris"), 0);

    ui.answer = 1;
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f));
        EXPECT_EQ(count("pris"), 1);
        // The stopped recording is on the drive now.
        EXPECT_TRUE(lines(f).join('|').contains("KVA_R003.DAT"));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    const QStringList l = log();
    EXPECT_LT(l.indexOf("pris"), l.indexOf("fdir"));
    EXPECT_EQ(ui.questions.size(), 2);
}

TEST_P(RemoteDataLines, DeletingTwoFilesSendsTwoFdelAndStartsANewVisit)
{
    start();
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f));
        // Nothing selected: the alert, and the list stays.
        QTest::mouseClick(f.butDelete, Qt::LeftButton);
        ASSERT_EQ(ui.alerts.size(), 1);
        EXPECT_EQ(ui.alerts[0], "Please select files you want to delete \r\nfrom the \"Remote Files\" list.");
        EXPECT_EQ(f.lblFileCount->text(), "2 Data Files");
        const int visits = count("gtfs");
        f.lstFiles->item(0)->setSelected(true);
        f.lstFiles->item(1)->setSelected(true);
        QTest::mouseClick(f.butDelete, Qt::LeftButton);
        ASSERT_EQ(ui.questions.size(), 1);
        EXPECT_EQ(ui.questions[0], "You selected 2 remote files. \r\nAre you sure you want to delete those files?");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return count("gtfs") > visits; })) << "a new visit";
        ASSERT_TRUE(kvtest::WaitUntil([&] { return f.lblFileCount->text() == "No Data Files"; }));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    EXPECT_EQ(count("fdel KVA_0001.DAT"), 1);
    EXPECT_EQ(count("fdel KVA_0002.DAT"), 1);
    EXPECT_FALSE(onDrive([](kvsim::SimFlash& d) { return d.file("KVA_0001.DAT") != nullptr; }));
    EXPECT_TRUE(onDrive([](kvsim::SimFlash& d) { return d.file("KVA_0001.AU") != nullptr; }));
}

TEST_P(RemoteDataLines, UnusableNamesAreShownMarkedAndNeverSent)
{
    start("02", [](kvsim::SimFlash& d) {
        d.extraListingLines = {"KVA_0001.DATX", "KVA_../1.DAT", "KVA_\x1b[2J.DAT", "KVA_0\x01\x02\x03.DAT"};
    });
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f));
        const QStringList shown = lines(f);
        EXPECT_EQ(f.lblFileCount->text(), "6 Data Files");
        int marked = 0;
        for (int row = 0; row < shown.size(); ++row) {
            if (!shown[row].endsWith("(name not usable)"))
                continue;
            ++marked;
            EXPECT_FALSE(f.lstFiles->item(row)->flags() & Qt::ItemIsSelectable) << shown[row].toStdString();
            for (QChar c : shown[row])
                EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F) << shown[row].toStdString();
        }
        EXPECT_EQ(marked, 4);
        f.lstFiles->selectAll();
        QTest::mouseClick(f.butDelete, Qt::LeftButton);
        EXPECT_EQ(ui.questions.value(0), "You selected 2 remote files. \r\nAre you sure you want to delete those files?");
        ASSERT_TRUE(kvtest::WaitUntil([&] { return count("gtfs") >= 2 && listed(f); }));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    for (const QString& c : fileCommands())
        EXPECT_TRUE(IsUsableRemoteFileName(c.mid(5).toLatin1())) << c.toStdString();
}

TEST_P(RemoteDataLines, AListingPastItsLineBoundIsStoppedWithEscAndTheWindowStaysResponsive)
{
    // Five million names (70 MB): far more than a listing may hold.
    start("02", [](kvsim::SimFlash& d) {
        d.generatedNames = 5000000;
        d.streamListing = true;
    });
    fastStreams();
    openRemoteData([&](RemoteDirForm& f) {
        // Progress shows while the dates come in: the window keeps drawing.
        auto progress = [&] {
            const QStringList l = lines(f);
            return l.size() == 7 && l[6].startsWith("           File [") && l[6].endsWith(" of 32765]");
        };
        ASSERT_TRUE(kvtest::WaitUntil(progress)) << lines(f).join('|').toStdString();
        const QString first = lines(f).value(6);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return progress() && lines(f).value(6) != first; }));
        EXPECT_TRUE(f.butCancel->isEnabled());
        expectListingStopped();
        // 32,767 lines read: the listing's own lines for the text file and the
        // directory count too.
        EXPECT_EQ(app->state.remote.RemoteDirCount, MaxListingLines - 2);
        EXPECT_TRUE(app->state.remote.ListingCut);
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    // Cancel stops the walk at its next reply.
    const int walked = int(fileCommands().size());
    QTest::qWait(1000);
    EXPECT_LE(fileCommands().size(), walked + 1);
    EXPECT_TRUE(app->state.unit.LinkEstablished);
}

// Over TCP/IP alone: 8 MB take too long over the pseudo-terminal.
TEST_F(RemoteData, AListingPastItsByteBoundIsStoppedWithEscAndTheListSaysSo)
{
    serial = false;
    // 50,000 long lines (50 MB) that name no data file after the drive's own files.
    start("02", [](kvsim::SimFlash& d) {
        d.generatedOtherLines = 50000;
        d.streamListing = true;
    });
    fastStreams();
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f)) << lines(f).join('|').toStdString();
        EXPECT_EQ(f.lblFileCount->text(), "2 Data Files (listing cut short: more files than can be shown)");
        EXPECT_EQ(lines(f), (QStringList{expectedLine("KVA_0001.DAT"), expectedLine("KVA_0002.DAT")}));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    expectListingStopped();
    EXPECT_EQ(fileCommands().size(), 12) << "the drive's own files were listed, dated and sized";
    EXPECT_TRUE(app->state.unit.LinkEstablished);
}

TEST_P(RemoteDataLines, LinkLossClosesTheWindowAndEndsTheWalk)
{
    start();
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return count("fdat KVA_0001.AU") == 1; }));
        // Registered as open, so the link-loss clean-up finds it.
        EXPECT_EQ(app->modalWindows().dialog("RemoteDirForm"), &f);
        host.withChain([](kvsim::SimChain& c) { c.knobs.silent = true; });
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !f.isVisible(); }));
    });
    EXPECT_FALSE(app->state.cmd.neighbours.RemoteDirActive);
    host.withChain([](kvsim::SimChain& c) { c.knobs.silent = false; });
    ASSERT_TRUE(kvtest::WaitUntil([this] { return app->state.unit.LinkEstablished; }));
    EXPECT_LT(count("fsiz KVA_0001.AU"), 1) << "the walk did not go on after the link came back";
}

// The link is lost while the download folder's picker is open over the
// window: the picker closes as Cancel would, and the window with it.
TEST_F(RemoteData, LinkLossClosesTheFolderPickerWithTheWindow)
{
    start();
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f)) << f.lblFileCount->text().toStdString();
        ASSERT_TRUE(f.sscBrowse->isEnabled());
        const QString folder = f.txtDir->text();
        kvtest::FileDialogAnswer picker([&](QFileDialog&) {
            host.withChain([](kvsim::SimChain& c) { c.knobs.silent = true; });
            EXPECT_TRUE(kvtest::WaitUntil([&] { return !app->state.unit.LinkEstablished; }));
        });
        QTest::mouseClick(f.sscBrowse, Qt::LeftButton);
        ASSERT_TRUE(picker.seen);
        EXPECT_EQ(picker.objectName, "BrowseForFolder");
        EXPECT_EQ(picker.title, "Please select directory to save downloaded files to:");
        EXPECT_TRUE(picker.closedWhileShown) << "closed by the link-loss clean-up";
        EXPECT_EQ(f.txtDir->text(), folder);
        EXPECT_FALSE(f.isVisible());
    });
    host.withChain([](kvsim::SimChain& c) { c.knobs.silent = false; });
}

// Browse starts in the folder the download directory box shows, not in the
// folder Qt's dialogs used last; when that folder is not there (or lies in
// the system's trees), in the download directory of the settings.
TEST_F(RemoteData, BrowseStartsInTheFolderTheBoxShows)
{
    start();
    const QString shown = dir.path() + "/shown";
    ASSERT_TRUE(QDir().mkpath(shown));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/downloads"));
    struct Case {
        QString box;
        QString start;
    };
    const Case cases[] = {
        {shown, shown},
        {dir.path() + "/gone", dir.path() + "/downloads"},
        {"/proc/self", dir.path() + "/downloads"},
    };
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f)) << f.lblFileCount->text().toStdString();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.box.toStdString());
            f.txtDir->setText(c.box);
            kvtest::FileDialogAnswer picker{QString()};
            QTest::mouseClick(f.sscBrowse, Qt::LeftButton);
            ASSERT_TRUE(picker.seen);
            EXPECT_EQ(picker.startFolder, c.start);
            EXPECT_EQ(f.txtDir->text(), c.box) << "cancelled: the box stays";
        }
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
}

TEST_P(RemoteDataLines, FlashDriveWindowShowsTheDriveScansAndClosesWhenTheDriveGoes)
{
    start();
    auto script = [&](FlashDrive& f) {
        EXPECT_EQ(f.windowTitle(), "Flash Drive Information");
        EXPECT_EQ(app->modalWindows().dialog("FlashDrive"), &f);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return f.butClose->isEnabled(); }));
        EXPECT_EQ(f.lblVolLabelResp->text(), "KELVARA USB");
        EXPECT_EQ(f.lblCapacityResp->text(), "2,000,000,000");
        EXPECT_EQ(f.lblCapM->text() + " " + f.lblCapMUnits->text(), "1.86 GB");
        const std::int64_t used = onDrive([](kvsim::SimFlash& d) { return d.usedBytes(); });
        EXPECT_EQ(f.lblUsedResp->text(), GroupedNumber(used));
        EXPECT_EQ(f.lblFreeResp->text(), GroupedNumber(2000000000 - used));
        EXPECT_TRUE(f.MSChart1->isVisible());
        EXPECT_FALSE(f.lblCalculating->isVisible());
        EXPECT_EQ(f.chartSeries->slices().at(0)->label(), "Free");
        EXPECT_EQ(f.chartSeries->slices().at(0)->value(), double(2000000000 - used));
        QTest::mouseClick(f.butClose, Qt::LeftButton);
    };
    whenShown<FlashDrive>(script);
    app->showWindow("FlashDrive");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return scriptDone; }));
    EXPECT_FALSE(app->state.poll.FlashDriveOpen);

    // Still scanning: the notice; the poll reopens the window when the scan is over.
    onDrive([](kvsim::SimFlash& d) { d.scanningFreeSpace = true; });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return (app->state.unit.StatusWord & 0x80) != 0; }));
    bool noticeShown = false;
    whenShown<FlashDrive>([&](FlashDrive& f) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return f.butClose->isEnabled(); }));
        noticeShown = f.lblCalculating->isVisible() && !f.MSChart1->isVisible();
        EXPECT_EQ(f.lblFreeResp->text(), "--");
        EXPECT_TRUE(app->state.poll.FreeSpaceScanBusy);
        onDrive([](kvsim::SimFlash& d) { d.scanningFreeSpace = false; });
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !f.isVisible(); })) << "closed for the reopen";
    });
    app->showWindow("FlashDrive");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return scriptDone; }));
    EXPECT_TRUE(noticeShown);
    // The reopened window reads the whole drive; removing the drive closes it.
    whenShown<FlashDrive>([&](FlashDrive& f) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return f.MSChart1->isVisible(); }));
        onDrive([](kvsim::SimFlash& d) { d.present = false; });
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !f.isVisible(); })) << "closed when the drive went";
    });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return scriptDone && !shownWindow<FlashDrive>(); }));
    EXPECT_FALSE(app->state.poll.FlashDriveOpen);
    EXPECT_EQ(count("idde"), 3);
}

TEST_F(RemoteData, Option01UnitGetsAnHvf0AfterEveryHvf1)
{
    start("01");
    ASSERT_EQ(app->state.logon.InterfaceOptionCode, "01");
    auto pairsClosed = [this] {
        int open = 0;
        for (const QString& c : log()) {
            if (c == "hvf1") {
                if (open != 0)
                    return false;
                open = 1;
            } else if (c == "hvf0") {
                open = 0;
            }
        }
        return open == 0;
    };
    // A whole visit: "hvf1" before the window opens, "hvf0" 500 ms after the list.
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return count("hvf0") == 1; }));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
    });
    EXPECT_EQ(count("hvf1"), 1);
    EXPECT_LT(log().indexOf("hvf1"), log().indexOf("gtfs"));
    // Cancel while scanning: the owed "hvf0" follows.
    openRemoteData([&](RemoteDirForm& f) { QTest::mouseClick(f.butCancel, Qt::LeftButton), f.close(); });
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));
    // An alert.
    onDrive([](kvsim::SimFlash& d) { d.busy = true; });
    openRemoteData([](RemoteDirForm&) {});
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));
    onDrive([](kvsim::SimFlash& d) { d.busy = false; });
    // A failure: the date walk's silence.
    onDrive([](kvsim::SimFlash& d) { d.silenceNext("fdat"); });
    openRemoteData([](RemoteDirForm&) {});
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));
    // A deletion: "hvf1" 500 ms before it, "hvf0" after the new listing.
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f));
        const int hvf1 = count("hvf1");
        f.lstFiles->item(0)->setSelected(true);
        QTest::mouseClick(f.butDelete, Qt::LeftButton);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return count("fdel KVA_0001.DAT") == 1; }));
        // "hvf1" is in effect when the deletion starts (sent for it, or still
        // in effect from the listing when Delete came within 500 ms).
        const QStringList l = log();
        QString last;
        for (int i = int(l.indexOf("fdel KVA_0001.DAT")); i >= 0 && last.isEmpty(); --i)
            if (l[i] == "hvf1" || l[i] == "hvf0")
                last = l[i];
        EXPECT_EQ(last, "hvf1");
        EXPECT_LE(count("hvf1"), hvf1 + 1);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return listed(f) && pairsClosed(); }))
            << log().mid(log().size() - 30).join(' ').toStdString() << "|" << f.lblFileCount->text().toStdString()
            << "|" << f.butCancel->isEnabled() << "|" << lines(f).join('/').toStdString();
        f.close();
    });
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));
    EXPECT_GE(count("hvf1"), 5);

    // Link loss while "hvf1" is in effect: the window closes, and the "hvf0"
    // goes out once the link to the same unit is back.
    const int visits = count("gtfs");
    // The unit falls silent as the drive status reaches it.
    host.withChain([](kvsim::SimChain& c) {
        c.onCommand = [&c](const QByteArray& line) {
            if (line == "gtfs")
                c.knobs.silent = true;
        };
    });
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return count("gtfs") > visits; }));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !f.isVisible(); }));
    });
    host.withChain([](kvsim::SimChain& c) { c.onCommand = {}; });
    EXPECT_FALSE(pairsClosed());
    host.withChain([](kvsim::SimChain& c) { c.knobs.silent = false; });
    ASSERT_TRUE(kvtest::WaitUntil([this] { return app->state.unit.LinkEstablished; }));
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));

    // Read-only: neither is sent, and the window does not open.
    const int sent = count("hvf1") + count("hvf0");
    app->state.access.ReadOnlyAccess = true;
    app->mainWindow()->remoteDataEntry();
    QTest::qWait(1500);
    EXPECT_EQ(count("hvf1") + count("hvf0"), sent);
    EXPECT_EQ(shownWindow<RemoteDirForm>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteDataLines, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Tcp"; });

// The unit stopped and started again on the same device (its pseudo-terminal
// hangs up and comes back): while the walk runs, and between two visits with
// a word queued. The window closes at once, the unit gets its one owed
// "hvf0" when the link is back, and the next Remote Data starts with "hvf1"
// and opens one window.
TEST_F(RemoteData, Option01UnitStoppedAndStartedAgainLeavesTheSessionIdle)
{
    start("01");
    auto pairsClosed = [this] {
        int open = 0;
        for (const QString& c : log()) {
            if (c == "hvf1" && open != 0)
                return false;
            open = c == "hvf1" ? 1 : c == "hvf0" ? 0 : open;
        }
        return open == 0;
    };
    auto restartUnit = [this] {
        host.closePty();
        QTest::qWait(300);
        ASSERT_TRUE(pointSerialAt(host.startPty()));
    };
    auto visitOnce = [&] {
        const int visits = count("gtfs");
        const int hvf1 = count("hvf1");
        const qsizetype from = log().size();
        int windows = 0;
        openRemoteData([&](RemoteDirForm& f) {
            ++windows;
            ASSERT_TRUE(listed(f));
            QTest::mouseClick(f.butCancel, Qt::LeftButton);
        });
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(count("gtfs"), visits + 1);
        EXPECT_EQ(count("hvf1"), hvf1 + 1);
        QString first;
        for (const QString& c : log().mid(from))
            if (first.isEmpty() && (c == "hvf1" || c == "hvf0"))
                first = c;
        EXPECT_EQ(first, "hvf1") << log().mid(from).join(' ').toStdString();
        EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));
        EXPECT_EQ(shownWindow<RemoteDirForm>(), nullptr);
    };

    // While the walk runs ("hvf1" in effect): the window closes at once.
    // Counted in the program's own ticks, which a loaded machine slows as it
    // slows the time-outs: the time-outs that end a link take six replies'
    // time-outs, each at least the shortest.
    const int visits = count("gtfs");
    std::uint64_t ticksToClose = 0;
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return count("gtfs") > visits; }));
        const std::uint64_t atHangUp = app->engine().TicksTaken;
        restartUnit();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !f.isVisible(); }));
        ticksToClose = app->engine().TicksTaken - atHangUp;
    });
    EXPECT_LT(ticksToClose, 6u * std::uint64_t(TimeoutTable{}.ReplyTimeoutTicks))
        << "closed on the hang-up, not at a time-out";
    ASSERT_TRUE(linkUp());
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed)) << log().join(' ').toStdString();
    visitOnce();

    // Between visits, with the owed "hvf0" queued when the line hangs up.
    openRemoteData([&](RemoteDirForm& f) {
        ASSERT_TRUE(listed(f));
        QTest::mouseClick(f.butCancel, Qt::LeftButton);
        f.close();
        restartUnit();
    });
    ASSERT_TRUE(linkUp());
    EXPECT_TRUE(kvtest::WaitUntil(pairsClosed));
    visitOnce();
}
