// The demo walked the way the README tells a new user: the chain that
// "kelvara-sim --demo" starts, with the settings it writes and the home
// folder the demo start gives the program; the README's password typed at
// Remote Login; every file of the drive downloaded through Remote Data and
// opened with File > Open. The capture decodes with no UNKNOWN frame, every
// content filter finds its call, the tone decoder lists the digits of each
// side of the recording, and the captured-signaling and saved-results
// windows show rows; the unit's events are of its own year, its interface
// settings entry is there and its live tests can be started.

#include "connection/ui/PasswordWindows.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"
#include "livetests/ui/OpenCaptSig.h"
#include "prifilters/ui/FilterCRValue.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterCnctTime.h"
#include "prifilters/ui/FilterDialog.h"
#include "prifilters/ui/FilterNumber.h"
#include "priviewer/ui/DTMFDecode.h"
#include "priviewer/ui/OpenFile.h"
#include "remotefiles/ui/FileDownloadForm.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "results/ui/OpenResults.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimScenarioDemo.h"
#include "support/AnsweringUi.h"
#include "support/FileContents.h"
#include "support/OutsideProgram.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace kv;
using kvtest::shownWindow;

namespace {

const QStringList DriveFiles{"KVA_0001.AU", "KVA_0001.DAT", "KVB_0001.DAT", "KVC_0001.DAT"};

QString DigitsOf(const QString& text)
{
    QString digits;
    static const QRegularExpression line("DTMF: (\\S),");
    for (auto it = line.globalMatch(text); it.hasNext();)
        digits += it.next().captured(1);
    return digits;
}

struct DemoWalk : ::testing::Test {
    QTemporaryDir dir;
    QByteArray savedHome = qgetenv("HOME");
    std::optional<kvtest::OutsideProgram> sim;
    std::unique_ptr<QSettingsStore> store;
    std::unique_ptr<SecretStore> secrets;
    kvtest::AnsweringUi ui;
    std::unique_ptr<Application> app;
    QTimer loginAnswer;
    int logins = 0;
    // What runs inside a modal window the program opens, by its name; others
    // are answered Cancel at once.
    QHash<QString, std::function<void(QDialog&)>> inside;
    QStringList opened;

    QString home() const { return dir.path() + "/home"; }
    QString downloads() const { return home() + "/Kelvara_Data"; }

    // The simulated chain as the demo start runs it, its settings in the
    // throw-away folder; then the program on those settings, its home there too.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        env.insert("HOME", home());
        kvtest::ProgramOptions options;
        options.environment = env;
        sim.emplace(KELVARA_SIM_TOOL, QStringList{"--demo", "--tcp", "0", "--units", "3"}, options);
        ASSERT_TRUE(sim->start()) << sim->problem();
        ASSERT_TRUE(sim->waitForOutput("Remote Login")) << sim->problem();

        qputenv("HOME", home().toLocal8Bit());
        store = std::make_unique<QSettingsStore>(dir.path() + "/config/Kelvara II/Kelvara II.ini");
        secrets = std::make_unique<SecretStore>(dir.path() + "/data/Kelvara II/secret.key");
        app = std::make_unique<Application>(kvtest::TestProgramParts(dir, *store, *secrets, ui));
        ui.state = &app->state;
        ui.mailboxes = &app->mailboxes;
        app->execDialog = [this](QDialog& d) {
            opened << d.objectName();
            const auto script = inside.take(d.objectName());
            if (!script)
                return int(QDialog::Rejected);
            QTimer::singleShot(0, &d, [&d, script] {
                script(d);
                if (d.isVisible())
                    d.done(QDialog::Rejected);
            });
            return d.exec();
        };
        // The README's password, typed each time the login asks.
        QObject::connect(&loginAnswer, &QTimer::timeout, [this] {
            if (auto* login = shownWindow<RemoteLoginForm>(); login && login->butOK->isEnabled()) {
                ++logins;
                login->txtPwrd->setText("demo");
                login->butOK->click();
            }
        });
        loginAnswer.start(50);
    }
    void TearDown() override
    {
        loginAnswer.stop();
        if (app && app->mainWindow())
            app->mainWindow()->close();
        app.reset();
        qputenv("HOME", savedHome);
        sim.reset();
    }

    // Remote Data: every file listed, all selected, downloaded.
    void downloadEveryFile()
    {
        bool clicked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            RemoteDirForm* f = shownWindow<RemoteDirForm>();
            if (clicked || !f || !f->butDownload->isEnabled() || !f->lblFileCount->text().endsWith("Data Files"))
                return;
            clicked = true;
            if (!f->chkInclAudio->isChecked())
                QTest::mouseClick(f->chkInclAudio, Qt::LeftButton);
            if (!f->chkInclResult->isChecked())
                QTest::mouseClick(f->chkInclResult, Qt::LeftButton);
            EXPECT_EQ(f->lblFileCount->text(), "4 Data Files");
            EXPECT_EQ(f->txtDir->text(), downloads());
            f->lstFiles->selectAll();
            QTest::mouseClick(f->butDownload, Qt::LeftButton);
        });
        poll.start(5);
        QTimer::singleShot(0, qApp, [this] { app->mainWindow()->remoteDataEntry(); });
        ASSERT_TRUE(kvtest::WaitUntil([&] { return clicked; })) << ui.alerts.join("|").toStdString();
        ASSERT_TRUE(kvtest::WaitUntil(
            [&] { return !shownWindow<RemoteDirForm>() && !shownWindow<FileDownloadForm>(); }));
        EXPECT_TRUE(ui.alerts.isEmpty()) << ui.alerts.join("|").toStdString();
    }
};

// A content filter opened from the viewer's menu, with the condition the
// settings give it, finds the call of this call reference.
struct FilterCase {
    QAction* OpenFile::*entry;
    const char* window;
    std::function<void(GeneralSettings&)> condition;
    int callRef;
};

} // namespace

TEST_F(DemoWalk, EveryFileOfTheDriveDownloadsAndEveryViewerShowsItWorking)
{
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(kvtest::WaitUntil([this] { return app->state.unit.LinkEstablished; }));
    EXPECT_GE(logins, 1);
    EXPECT_FALSE(app->state.access.ReadOnlyAccess) << "the password gives every right";

    // The unit's own year in its event memory; its interface settings entry.
    for (int i = 1; i <= app->state.events.EventCount; ++i)
        EXPECT_TRUE(app->state.events.EventMemory[i].endsWith("11")) << app->state.events.EventMemory[i].constData();
    EXPECT_GE(app->state.events.EventCount, 3);
    app->mainWindow()->onSetupMenuOpening();
    EXPECT_EQ(app->mainWindow()->action("MSGPRSSettings")->text(), "&Ethernet Settings");
    EXPECT_TRUE(app->mainWindow()->entryEnabled("MSGPRSSettings"));
    // Once a status poll told the drive is there.
    ASSERT_TRUE(kvtest::WaitUntil([this] { return app->state.poll.UsbDrivePresent; }));
    app->mainWindow()->onApplicationMenuOpening();
    for (const char* entry : {"MISDN", "MFuncTraf", "MCaptSig", "MScCaptSig", "MChanScan"})
        EXPECT_TRUE(app->mainWindow()->entryEnabled(entry)) << entry;

    downloadEveryFile();
    auto drive = kvsim::demoFlashDrive("KELVARA SITE 1");
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files, QDir::Name), DriveFiles);
    for (const QString& name : DriveFiles)
        EXPECT_EQ(kvtest::readFile(downloads() + "/" + name), drive->file(name.toLatin1())->content)
            << name.toStdString();

    // The capture and its recording.
    const QList<FilterCase> filters{
        {&OpenFile::MCauseCode, "FilterCauseCode", [](GeneralSettings& g) { g.CauseCode = 17; }, 2},
        {&OpenFile::MConnectTime, "FilterCnctTime",
         [](GeneralSettings& g) {
             g.ConnectTime = 60;
             g.ConnectTimeOpt = 1;
         },
         3},
        {&OpenFile::MCallingNumber, "FilterCallingNumber", [](GeneralSettings& g) { g.CallingNumber = "2125550142"; },
         1},
        {&OpenFile::MCalledNumber, "FilterCalledNumber", [](GeneralSettings& g) { g.CalledNumber = "3125550999"; }, 4},
        {&OpenFile::MCallReference, "FilterCRValue", [](GeneralSettings& g) { g.CallRefValue = 5; }, 5},
    };
    QStringList rows;
    QHash<QString, QList<int>> foundCalls;
    QStringList toneTexts;
    bool viewerRan = false;
    QPointer<OpenFile> v;
    auto walkViewer = [&] {
        ASSERT_TRUE(v);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !v || !v->runActive(); }));
        ASSERT_TRUE(v);
        viewerRan = true;
        for (int r = 0; r < v->listCondensed->model()->rowCount(); ++r)
            rows << v->listCondensed->model()->index(r, 0).data().toString();
        // The companion recording loaded into the player first.
        ASSERT_TRUE(kvtest::WaitUntil([&] { return v && v->contentFilterEnabled(); }))
            << (v && v->player() ? int(v->player()->playState()) : -1);
        for (const FilterCase& c : filters) {
            c.condition(app->state.shell.general);
            inside[c.window] = [&, c](QDialog& d) {
                auto* f = dynamic_cast<FilterDialog*>(&d);
                ASSERT_NE(f, nullptr) << c.window;
                QTest::mouseClick(f->butFind, Qt::LeftButton);
                QList<int>& refs = foundCalls[c.window];
                for (const QString& row : f->listedRows())
                    refs << row.mid(28, 5).trimmed().toInt();
            };
            (v->*c.entry)->trigger();
        }
        ASSERT_TRUE(v->decodeTonesEnabled());
        for (int side : {0, 1}) {
            inside["DTMFDecode"] = [&, side](QDialog& d) {
                auto* w = qobject_cast<DTMFDecode*>(&d);
                ASSERT_NE(w, nullptr);
                QTest::mouseClick(w->optDecode[side], Qt::LeftButton);
                QTest::mouseClick(w->butStart, Qt::LeftButton);
                EXPECT_TRUE(
                    kvtest::WaitUntil([&] { return w->butStart->text() == "Start" && w->butClose->isEnabled(); }));
                toneTexts << w->txtToneAnalysis->toPlainText();
                QTest::mouseClick(w->butClose, Qt::LeftButton);
            };
            v->MDTMFDecode->trigger();
        }
    };
    QObject scope; // the walk ends with this test, run or not
    QTimer::singleShot(0, &scope, [&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* o = qobject_cast<OpenFile*>(w))
                v = o;
        walkViewer();
        if (v)
            v->done(QDialog::Accepted);
    });
    app->mainWindow()->openFileNames(downloads() + "/KVA_0001.DAT");
    ASSERT_TRUE(viewerRan);
    EXPECT_EQ(rows.size(), 37);
    for (const QString& row : rows)
        EXPECT_FALSE(row.contains("UNKNOWN")) << row.toStdString();
    for (const FilterCase& c : filters) {
        const QList<int> refs = foundCalls.value(c.window);
        EXPECT_FALSE(refs.isEmpty()) << c.window;
        EXPECT_EQ(refs.count(c.callRef), refs.size()) << c.window;
    }
    ASSERT_EQ(toneTexts.size(), 2);
    EXPECT_EQ(DigitsOf(toneTexts[0]), QString::fromLatin1(kvsim::DemoNetworkDigits)) << toneTexts[0].toStdString();
    EXPECT_EQ(DigitsOf(toneTexts[1]), QString::fromLatin1(kvsim::DemoSiteDigits)) << toneTexts[1].toStdString();

    // The captured signaling.
    int signalingRows = 0;
    inside["OpenCaptSig"] = [&](QDialog& d) {
        auto* w = qobject_cast<OpenCaptSig*>(&d);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return w->lstRslt->count() > 0; }));
        signalingRows = w->lstRslt->count();
        EXPECT_EQ(w->lblSiteName->text(), "KELVARA SITE 1");
    };
    app->mainWindow()->openFileNames(downloads() + "/KVB_0001.DAT");
    EXPECT_GT(signalingRows, 0);

    // The saved results: the captured events and the closed quarters.
    QStringList reports;
    inside["OpenResults"] = [&](QDialog& d) {
        auto* w = qobject_cast<OpenResults*>(&d);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return w->butOK->isEnabled(); }));
        EXPECT_EQ(w->lblSiteName->text(), "KELVARA SITE 1");
        for (const char* view : {"Captured Events", "History 15-minutes"}) {
            w->cbxViewType->setCurrentText(view);
            QTest::mouseClick(w->butOK, Qt::LeftButton);
        }
        reports = ui.textFiles;
    };
    app->mainWindow()->openFileNames(downloads() + "/KVC_0001.DAT");
    ASSERT_EQ(reports.size(), 2);
    const QString events = QString::fromUtf8(kvtest::readFile(reports[0]));
    const QString quarters = QString::fromUtf8(kvtest::readFile(reports[1]));
    static const QRegularExpression event("^ +01/02/11 +\\d\\d:\\d\\d:\\d\\d +\\S", QRegularExpression::MultilineOption);
    static const QRegularExpression quarter("^History 15-minutes +\\d\\d:\\d\\d +01/02/11\\r?$",
                                            QRegularExpression::MultilineOption);
    EXPECT_EQ(events.count(event), 3) << events.toStdString();
    EXPECT_EQ(quarters.count(quarter), 4) << quarters.toStdString();
    EXPECT_EQ(opened.count("OpenCaptSig") + opened.count("OpenResults"), 2);
}
