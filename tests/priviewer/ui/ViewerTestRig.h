#pragma once
// The whole program offscreen with the capture viewer reached through
// File > Open: capture files and sox-made companion recordings in a
// temporary directory, a fake media player (or none), and the stand-ins of
// the windows the viewer opens answered at once.

#include "../FakeAudioPlayer.h"
#include "pricapture/PriViewerFixtures.h"
#include "core/SecretStore.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "priviewer/ui/OpenFile.h"
#include "priviewer/ui/PriViewerInstall.h"
#include "pricapture/ui/SaveAsText.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace kvtest {

// A short two-channel mu-law recording made with sox; false, with what went
// wrong, when sox failed.
inline testing::AssertionResult MakeAuFile(const QString& path, double seconds = 0.5)
{
    const ProgramRun sox = RunProgram("sox", {"-n", "-r", "8000", "-c", "2", "-e", "mu-law", path, "synth",
                                              QString::number(seconds), "sine", "697", "sine", "1209"});
    if (sox.ok())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << sox.problem();
}

struct ViewerRig : ::testing::Test {
    QTemporaryDir dir;
    kv::MemorySettingsStore store;
    std::unique_ptr<kv::SecretStore> secrets;
    RecordingUi ui;
    std::unique_ptr<kv::Application> app;
    FakeAudioPlayer* player = nullptr;
    bool withPlayer = true;
    // Windows the viewer opened (stand-ins), with the viewer's visibility
    // and loop state while each was open.
    QStringList children;
    std::function<void(QDialog&)> whileChildOpen;
    // Runs Save as Text's progress window in place of exec() when set.
    std::function<int(QDialog&)> onSaveProgress;

    void SetUp() override
    {
        secrets = std::make_unique<kv::SecretStore>(dir.path() + "/secret.key");
        app = std::make_unique<kv::Application>(TestProgramParts(dir, store, *secrets, ui));
        app->execDialog = [this](QDialog& d) {
            if (d.objectName() == kv::SaveAsTextProgress::Name)
                return onSaveProgress ? onSaveProgress(d) : d.exec(); // the save runs while it is shown
            children << d.objectName();
            if (whileChildOpen)
                whileChildOpen(d);
            return int(QDialog::Rejected);
        };
        kv::PriViewerParts viewerParts;
        viewerParts.makePlayer = [this]() -> std::unique_ptr<kv::AudioPlayer> {
            if (!withPlayer) {
                player = nullptr;
                return nullptr;
            }
            auto p = std::make_unique<FakeAudioPlayer>();
            player = p.get();
            return p;
        };
        kv::installPriViewer(*app, viewerParts);
        ASSERT_TRUE(app->start());
        children.clear();
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    void writeCapture(const QString& name, int frames, std::uint32_t seed, const QByteArray& site = "Main Street PBX")
    {
        ASSERT_TRUE(kv::pri::testgen::WriteFile(path(name), kv::pri::testgen::CaptureFile(site, kv::pri::testgen::Generate(seed, frames))));
    }
    void writeAudio(const QString& name) { ASSERT_TRUE(MakeAuFile(path(name))) << "sox could not make " << name.toStdString(); }

    static kv::OpenFile* viewer()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* v = qobject_cast<kv::OpenFile*>(w))
                return v;
        return nullptr;
    }

    // Opens the files through File > Open and runs `inside` in the viewer's
    // modal loop once its loading run has ended (or at once with
    // waitForRun false); the viewer is closed afterwards if it is still
    // open. Returns when File > Open has returned.
    void openFiles(const QStringList& names, const std::function<void(kv::OpenFile&)>& inside, bool waitForRun = true)
    {
        QStringList paths;
        for (const QString& n : names)
            paths << path(n);
        app->mainWindow()->chooseFiles = [paths] { return paths; };
        bool ran = false;
        QObject scope; // the look inside ends with this call, run or not
        QTimer::singleShot(0, &scope, [&] {
            QPointer<kv::OpenFile> v = viewer();
            ran = true;
            if (!v) {
                ADD_FAILURE() << "the viewer is not open";
                return;
            }
            if (waitForRun) {
                EXPECT_TRUE(kvtest::WaitUntil([&] { return !v || !v->runActive(); }));
            }
            if (v)
                inside(*v);
            if (v && v->isVisible())
                v->done(QDialog::Accepted);
        });
        app->mainWindow()->action("MFileOpen")->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(viewer(), nullptr) << "the viewer outlived File > Open";
    }
};

} // namespace kvtest
