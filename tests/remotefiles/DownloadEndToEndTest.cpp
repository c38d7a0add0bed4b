// The download end to end in the whole program against the simulated unit,
// over TCP and over a pseudo-terminal (a local serial link of a unit with
// interface option 01, so "hvf1" and "hvf0" go out around the work): three
// files of the drive arrive byte for byte as the unit holds them (sha256sum),
// the raw "fupl" replies turned back into bytes by xxd -r -p give the same
// bytes, the progress window shows each file and full bars at the end; Cancel,
// the close box and a lost link leave the old file as it was and no stray one.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "remotefiles/ui/FileDownloadForm.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "results/SavedResultsFile.h"
#include "results/SavedResultsGenerator.h"
#include "results/ui/OpenResults.h"
#include "sim/SimDownload.h"
#include "support/FileContents.h"
#include "sim/SimLogon.h"
#include "support/AnsweringUi.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

using kvtest::AnsweringUi;
using kvtest::shownWindow;

QByteArray bytes(int size, int seed)
{
    return kvsim::SimDownload::GeneratedBytes(size, seed);
}

using kvtest::readFile;

QStringList listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the progress window showed while it was up.
struct Seen {
    QStringList totals;
    QStringList currents;
    int lastTotalBar = -1;
    int lastFileBar = -1;
    bool barsFullAtEnd = false;
};

class Download : public ::testing::TestWithParam<bool> {
protected:
    kvtest::SimProgramWith<AnsweringUi> program;
    AnsweringUi& ui = program.ui;
    std::shared_ptr<kvsim::SimFlash> flash;
    std::shared_ptr<kvsim::SimDownload> unit;
    QString downloads;

    bool serial() const { return GetParam(); }

    void start()
    {
        program.installUnits([&](kvsim::SimChain& chain) {
            if (serial()) {
                kvsim::SimProfile p = kvsim::defaultProfile(0);
                p.interfaceLine = "INTERFACE OPTION: SERIAL (OPT 01)";
                kvsim::installProfile(chain.unit(0), p);
            }
            flash = kvsim::installFlashDrive(chain, 0, kvsim::installStatusReplies(chain.unit(0)));
            unit = kvsim::installDownload(chain, 0, flash);
            // A third capture of three segments.
            flash->files << kvsim::SimFlashFile{"KVA_0003.DAT", bytes(70000, 3), kvsim::FatTime(10, 11, 12),
                                                kvsim::FatDate(2012, 3, 4)};
        });
        ASSERT_TRUE(program.pointAtSim(serial()));
        downloads = program.dir.path() + "/downloads";
        ASSERT_TRUE(QDir().mkpath(downloads));
        program.store.setValue("General", "DownloadDirectory", downloads);
        program.build();
        ui.mailboxes = &program.app->mailboxes;
        ASSERT_TRUE(program.startLinked());
    }
    // Opens Remote Data as a user with full access (a remote session would
    // have logged in for it; the simulated unit's default profile knows no
    // remote login and so looks like old firmware over TCP).
    void openRemoteData()
    {
        QTimer::singleShot(0, qApp, [this] {
            program.app->state.access.ReadOnlyAccess = false;
            program.app->state.logon.OldFirmware = false;
            program.app->mainWindow()->remoteDataEntry();
        });
    }
    void TearDown() override { program.closeProgram(); }
    template <class F>
    auto onUnit(F f)
    {
        return program.host.withChain([&](kvsim::SimChain& chain) { return f(chain, *flash, *unit); });
    }

    // Opens Remote Data, selects the files named, clicks Download; `during`
    // runs once while the progress window is up. Returns what it showed.
    Seen download(const QStringList& names, std::function<void(FileDownloadForm&)> during = {})
    {
        Seen seen;
        bool listedAndClicked = false;
        bool ran = false;
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (!listedAndClicked) {
                RemoteDirForm* f = shownWindow<RemoteDirForm>();
                if (!f || !f->butDownload->isEnabled() || !f->lblFileCount->text().endsWith("Data Files"))
                    return;
                listedAndClicked = true;
                for (int row = 0; row < f->lstFiles->count(); ++row)
                    if (names.contains(f->lstFiles->item(row)->text().left(12).trimmed()))
                        f->lstFiles->item(row)->setSelected(true);
                QTest::mouseClick(f->butDownload, Qt::LeftButton);
                return;
            }
            FileDownloadForm* p = shownWindow<FileDownloadForm>();
            if (!p)
                return;
            if (seen.totals.isEmpty() || seen.totals.last() != p->lblTotal->text())
                seen.totals << p->lblTotal->text();
            if (seen.currents.isEmpty() || seen.currents.last() != p->lblCurrent->text())
                seen.currents << p->lblCurrent->text();
            seen.lastTotalBar = p->Total_ProgressBar->value();
            seen.lastFileBar = p->File_ProgressBar->value();
            if (p->EndTimer.isActive())
                seen.barsFullAtEnd = seen.lastTotalBar == 100 && seen.lastFileBar == 100;
            if (during && !ran) {
                ran = true;
                during(*p);
            }
        });
        poll->start(2);
        openRemoteData();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return listedAndClicked; }))
            << "the list never came: " << log().mid(std::max<qsizetype>(0, log().size() - 8)).join("|").toStdString()
            << " alerts " << ui.alerts.join("|").toStdString() << " old "
            << program.app->state.logon.OldFirmware << " ro " << program.app->state.access.ReadOnlyAccess << " shown "
            << program.app->shownWindows.join(",").toStdString() << " open "
            << program.app->modalWindows().openNames().join(",").toStdString();
        EXPECT_TRUE(
            kvtest::WaitUntil([&] { return !shownWindow<RemoteDirForm>() && !shownWindow<FileDownloadForm>(); }));
        poll->stop();
        poll->deleteLater();
        return seen;
    }

    QStringList log() { return program.host.commandLog(); }
    QByteArray sha256sum(const QString& path)
    {
        const kvtest::ProgramRun run = kvtest::RunProgram("sha256sum", {path});
        if (!run.ok())
            return "<" + run.problemText().toUtf8() + ">";
        return run.output.left(64);
    }
    // "hvf1" and "hvf0" alternate from "hvf1", end with "hvf0", and every
    // "fget" lies between a "hvf1" and the next "hvf0".
    void expectHvfPairs()
    {
        bool inEffect = false;
        int pairs = 0;
        for (const QString& c : log()) {
            if (c == "hvf1") {
                EXPECT_FALSE(inEffect) << "hvf1 twice";
                inEffect = true;
            } else if (c == "hvf0") {
                EXPECT_TRUE(inEffect) << "hvf0 without hvf1";
                inEffect = false;
                ++pairs;
            } else if (c.startsWith("fget ")) {
                EXPECT_TRUE(inEffect) << "fget outside hvf1/hvf0";
            }
        }
        EXPECT_FALSE(inEffect) << "hvf0 owed at the end";
        EXPECT_GE(pairs, 1);
    }
    void finishHvf()
    {
        if (serial()) {
            EXPECT_TRUE(kvtest::WaitUntil([&] { return log().count("hvf1") == log().count("hvf0"); }));
        }
    }
};

} // namespace

TEST_P(Download, ThreeFilesArriveAsTheUnitHoldsThem)
{
    start();
    const QString old = downloads + "/KVA_0001.DAT";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("OLD CONTENT");
    }
    const Seen seen = download({"KVA_0001.DAT", "KVA_0002.DAT", "KVA_0003.DAT"});
    finishHvf();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].startsWith("You selected 3 remote files. \r\nTypical download time is "))
        << ui.questions[0].toStdString();
    EXPECT_TRUE(ui.alerts.isEmpty()) << ui.alerts.join("|").toStdString();
    EXPECT_EQ(listing(downloads), (QStringList{"KVA_0001.DAT", "KVA_0002.DAT", "KVA_0003.DAT"}));

    for (const char* name : {"KVA_0001.DAT", "KVA_0002.DAT", "KVA_0003.DAT"}) {
        SCOPED_TRACE(name);
        const QString path = downloads + "/" + name;
        const QByteArray held = onUnit([&](auto&, kvsim::SimFlash& d, auto&) { return d.file(name)->content; });
        EXPECT_EQ(sha256sum(path), QCryptographicHash::hash(held, QCryptographicHash::Sha256).toHex());
        // The unit's own hex replies, read back by xxd: the file, then only padding.
        const QByteArray hex = onUnit([&](auto&, auto&, kvsim::SimDownload& u) {
            QByteArray all;
            for (int i = 0; i < u.fuplReplies.size(); ++i)
                if (u.fuplReplyFiles.value(i) == name)
                    all += u.fuplReplies[i];
            return all;
        });
        QFile hexFile(program.dir.path() + "/replies.hex");
        ASSERT_TRUE(hexFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hexFile.write(hex);
        hexFile.close();
        const kvtest::ProgramRun xxd = kvtest::RunProgram("xxd", {"-r", "-p", hexFile.fileName()});
        ASSERT_TRUE(xxd.ok()) << xxd.problem();
        const QByteArray& back = xxd.output;
        EXPECT_EQ(back.left(held.size()), held);
        EXPECT_EQ(back.mid(held.size()), QByteArray(back.size() - held.size(), '\0'));
        EXPECT_EQ(readFile(path), held);
    }
    EXPECT_EQ(QFileInfo(downloads + "/KVA_0003.DAT").lastModified(), QDateTime(QDate(2012, 3, 4), QTime(10, 11, 12)));

    EXPECT_EQ(seen.totals.first(), "Download Progress: [File 1 of 3]");
    EXPECT_TRUE(seen.totals.contains("Download Progress: [File 2 of 3]"));
    EXPECT_EQ(seen.totals.last(), "Download Progress: [File 3 of 3]");
    EXPECT_EQ(seen.currents.first(), "Current file: [KVA_0001.DAT]");
    EXPECT_TRUE(seen.currents.contains("Current file: [KVA_0002.DAT]"));
    EXPECT_EQ(seen.currents.last(), "Current file: [KVA_0003.DAT]");
    EXPECT_TRUE(seen.barsFullAtEnd);
    if (serial()) {
        expectHvfPairs();
    } else {
        EXPECT_EQ(log().count("hvf1") + log().count("hvf0"), 0);
    }
}

TEST_P(Download, CancelAndTheCloseBoxLeaveTheOldFile)
{
    start();
    const QString old = downloads + "/KVA_0003.DAT";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("OLD CONTENT");
    }
    // A slow line, so that the window is up long enough.
    onUnit([](kvsim::SimChain& c, auto&, auto&) { c.knobs.paceBytesPerSecond = 20000; });
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        const int fuplsBefore = onUnit([](auto&, auto&, kvsim::SimDownload& u) { return u.fuplCount; });
        download({"KVA_0003.DAT"}, [&](FileDownloadForm& p) {
            ASSERT_TRUE(kvtest::WaitUntil([&] { return p.File_ProgressBar->value() > 0; }));
            if (closeBox)
                p.close();
            else
                QTest::mouseClick(p.butCancel, Qt::LeftButton);
        });
        // The task stops at its next event and takes its temporary file along.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return listing(downloads) == QStringList{"KVA_0003.DAT"}; }))
            << listing(downloads).join(" ").toStdString();
        EXPECT_EQ(readFile(old), "OLD CONTENT");
        EXPECT_TRUE(ui.alerts.isEmpty());
        const int fupls = onUnit([](auto&, auto&, kvsim::SimDownload& u) { return u.fuplCount; }) - fuplsBefore;
        EXPECT_LT(fupls, 35) << "the download stopped";
        finishHvf();
    }
    if (serial())
        expectHvfPairs();
}

TEST_P(Download, LostLinkFailsTheDownload)
{
    start();
    const QString old = downloads + "/KVA_0003.DAT";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("OLD CONTENT");
    }
    onUnit([](kvsim::SimChain& c, auto&, auto&) { c.knobs.paceBytesPerSecond = 20000; });
    // The unit's side goes away in the middle of a block: its pseudo-terminal
    // hangs up, or it drops the TCP connection. Either is a lost link at once,
    // not a block's time-out.
    download({"KVA_0003.DAT"}, [&](FileDownloadForm& p) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return p.File_ProgressBar->value() > 0; }));
        if (serial())
            program.host.closePty();
        else
            program.host.dropTcpConnections();
    });
    const QString alert = DownloadText::LinkLost;
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ui.alerts.contains(alert); })) << ui.alerts.join("|").toStdString();
    EXPECT_EQ(listing(downloads), QStringList{"KVA_0003.DAT"});
    EXPECT_EQ(readFile(old), "OLD CONTENT");
    EXPECT_FALSE(shownWindow<RemoteDirForm>());
    EXPECT_FALSE(shownWindow<FileDownloadForm>());
}

// The directory rules and questions are the window's own, whatever the line:
// they run over TCP only.
using DownloadOverTcp = Download;

TEST_P(DownloadOverTcp, DirectoryRulesAndQuestions)
{
    start();
    const QString home = program.dir.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toLocal8Bit());
    bool done = false;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [&] {
        RemoteDirForm* f = shownWindow<RemoteDirForm>();
        if (done || !f || !f->butDownload->isEnabled() || !f->lblFileCount->text().endsWith("Data Files"))
            return;
        done = true;
        poll->stop();
        auto click = [&](const QString& typed) {
            ui.questions.clear();
            ui.alerts.clear();
            f->txtDir->setText(typed);
            QTest::mouseClick(f->butDownload, Qt::LeftButton);
            QTest::qWait(50);
        };
        // Nothing selected.
        click(downloads);
        EXPECT_EQ(ui.alerts, QStringList{"Please select files you want to download \r\nfrom the \"Remote Files\" list."});
        EXPECT_TRUE(ui.questions.isEmpty());

        // Blanks around a new directory: asked about trimmed, made, then the
        // download question (cancelled: the list and its selection stay).
        f->lstFiles->item(1)->setSelected(true);
        ui.answers = {1, 0};
        click("  " + program.dir.path() + "/new/sub  ");
        ASSERT_EQ(ui.questions.size(), 2);
        EXPECT_EQ(ui.questions[0], "Local Dowload Directory does not exist.\r\n[" + program.dir.path()
                                       + "/new/sub]\r\nCreate this directory and continue download?");
        EXPECT_TRUE(QFileInfo(program.dir.path() + "/new/sub").isDir());
        EXPECT_TRUE(ui.questions[1].startsWith("You selected KVA_0002.DAT remote file. \r\nTypical download time is "));
        EXPECT_EQ(f->txtDir->text(), program.dir.path() + "/new/sub");
        EXPECT_EQ(f->lstFiles->count(), 3);
        EXPECT_TRUE(f->lstFiles->item(1)->isSelected());
        EXPECT_TRUE(f->butDownload->isEnabled());

        // "~" and a relative path are the home directory's, shown resolved.
        ui.answers = {0};
        click("~/kv data");
        EXPECT_EQ(ui.questions.value(0), "Local Dowload Directory does not exist.\r\n[" + home
                                             + "/kv data]\r\nCreate this directory and continue download?");
        EXPECT_EQ(f->txtDir->text(), home + "/kv data");
        EXPECT_FALSE(QFileInfo::exists(home + "/kv data")) << "Cancel makes nothing";
        ui.answers = {0};
        click("captures");
        EXPECT_EQ(f->txtDir->text(), home + "/captures");

        // An empty box: nothing between the brackets, and it cannot be made.
        ui.answers = {1};
        click("   ");
        EXPECT_EQ(ui.questions.value(0),
                  "Local Dowload Directory does not exist.\r\n[]\r\nCreate this directory and continue download?");
        EXPECT_EQ(ui.alerts, QStringList{"Can't create Local Download Directory:\r\n[]\r\nDownload Canceled."});
        QTest::mouseClick(f->butCancel, Qt::LeftButton);
    });
    poll->start(5);
    openRemoteData();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return done && !shownWindow<RemoteDirForm>(); }));
    poll->deleteLater();
    EXPECT_EQ(log().filter("fget").size(), 0) << "nothing was downloaded";
}

TEST_P(DownloadOverTcp, ASavedResultsFileFromTheDriveOpensInTheSavedResultsWindow)
{
    start();
    // A corrupt saved-results file beside the drive's own.
    onUnit([](auto&, kvsim::SimFlash& d, auto&) {
        d.files << kvsim::SimFlashFile{"KVC_0002.DAT", "0123456789\r\nnot a saved results file\r\n",
                                       kvsim::FatTime(8, 0, 0), kvsim::FatDate(2011, 1, 3)};
    });
    program.app->state.shell.general.DownloadResultsOpt = 1; // the list shows saved-results files
    download({"KVC_0001.DAT", "KVC_0002.DAT"});
    const QByteArray built = kvtest::BuildSavedResults(kvtest::SimSavedResultsSpec());
    const QString good = downloads + "/KVC_0001.DAT";
    ASSERT_EQ(readFile(good), built);
    program.app->execDialog = [](QDialog& d) { return d.exec(); };

    // Opens the file by File > Open; body runs inside the window's show.
    auto open = [&](const QString& path, const std::function<void(OpenResults&)>& body) {
        bool ran = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = dynamic_cast<OpenResults*>(program.app->modalWindows().dialog("OpenResults"));
            if (ran || !w || !w->isVisible())
                return;
            ran = true;
            body(*w);
            if (program.app->modalWindows().dialog("OpenResults") == w)
                w->done(0);
        });
        poll.start();
        program.app->mainWindow()->openFileNames(path);
        return ran;
    };
    ASSERT_TRUE(open(good, [&](OpenResults& w) {
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w.butOK->isEnabled(); }));
        EXPECT_EQ(w.lblSiteName->text(), "KELVARA SITE 1");
        QTest::mouseClick(w.butOK, Qt::LeftButton);
    }));
    ASSERT_EQ(ui.textFiles.size(), 1);
    // View 1 as the generator's records give it, saved when the unit dated the file.
    QByteArray copy = built;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    std::optional<SavedResults> expected = ReadSavedResults(in);
    ASSERT_TRUE(expected);
    expected->saved = QDateTime(QDate(2011, 1, 2), QTime(23, 59, 58));
    auto withoutPrinted = [](QString t) { return t.remove(QRegularExpression(" *Printed On [^\r]*\r\n")); };
    const QString text = QString::fromUtf8(readFile(ui.textFiles[0]));
    EXPECT_EQ(withoutPrinted(text), withoutPrinted(SavedResultsReport(*expected, 1, QDateTime())));
    EXPECT_TRUE(text.contains("Saved On 01/02/11 At 23:59:58"));

    const QString corrupt = downloads + "/KVC_0002.DAT";
    ASSERT_TRUE(QFileInfo::exists(corrupt));
    const qsizetype messagesBefore = ui.platformMessages.size();
    open(corrupt, [](OpenResults&) {});
    EXPECT_FALSE(program.app->modalWindows().isOpen("OpenResults"));
    ASSERT_EQ(ui.platformMessages.size(), messagesBefore + 1);
    EXPECT_EQ(ui.platformMessages.last(), "Kelvara II|" + corrupt + " is not a KV II saved result file or it is corrupt.");
    EXPECT_EQ(ui.textFiles.size(), 1);
}

TEST(FileDownloadForm, Percent)
{
    EXPECT_EQ(ProgressPercent(0, 0), 0);
    EXPECT_EQ(ProgressPercent(500, 0), 0) << "unreadable sizes keep the bar at 0";
    EXPECT_EQ(ProgressPercent(999, 1000), 99);
    EXPECT_EQ(ProgressPercent(1000, 1000), 100);
    EXPECT_EQ(ProgressPercent(5000, 1000), 100) << "a file larger than listed stops at 100";
    EXPECT_EQ(ProgressPercent(std::int64_t(3) << 31, std::int64_t(4) << 31), 75) << "past 32 bits";
}

INSTANTIATE_TEST_SUITE_P(OverEachLine, Download, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pty" : "Tcp"; });
INSTANTIATE_TEST_SUITE_P(OverTcp, DownloadOverTcp, ::testing::Values(false),
                         [](const auto&) { return "Tcp"; });
