// Save as Text and the content-filter hand-over, end to end offscreen:
// the written file against the golden report, Cancel, the overwrite
// question, refused capture and recording paths, write errors that keep
// the old file, and the hand-over of the listed frames around a filter.
#include "ViewerTestRig.h"
#include "pricapture/PriReportFile.h"
#include "priviewer/PriViewerRules.h"
#include "pricapture/ui/SaveAsText.h"
#include "support/FileDialogAnswer.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/resource.h>
#include <csignal>

using namespace kv;
using kvtest::ViewerRig;

namespace {

struct SaveAsTextEndToEnd : ViewerRig {
    QString chosen;
    void SetUp() override
    {
        ViewerRig::SetUp();
        QFile::copy(KELVARA_TEST_DATA "/pri/KVA_0001.DAT", path("KVA_0001.DAT"));
        writeAudio("KVA_0001.AU");
    }
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void save(OpenFile& v, const QString& target)
    {
        v.chooseSavePath = [target] { return target; };
        QTest::mouseClick(v.butSaveAsText, Qt::LeftButton);
    }
};

// The file's permissions for its owner, group and others (not what this
// process may do with it).
QFileDevice::Permissions modeBits(const QString& path)
{
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

QByteArray golden()
{
    QFile f(KELVARA_TEST_DATA "/pri/KVA_0001.report.txt");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SaveAsTextEndToEnd, WritesTheGoldenReportAndRefusesWhatItMust)
{
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        v.listCondensed->setCurrentIndex(v.listCondensed->model()->index(4, 0));
        const QString shown = v.txtExpanded->toPlainText();

        save(v, path("report.txt"));
        EXPECT_EQ(read(path("report.txt")), golden());
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
        // The window is back as it was.
        EXPECT_TRUE(v.listCondensed->isVisible());
        EXPECT_FALSE(v.listLoadInfo->isVisible());
        EXPECT_EQ(v.listCondensed->currentIndex().row(), 4);
        EXPECT_EQ(v.txtExpanded->toPlainText(), shown);
        EXPECT_TRUE(v.butClose->isEnabled());
        EXPECT_TRUE(v.butSaveAsText->isEnabled());
        EXPECT_EQ(app->state.viewer.handOver.heading.siteName, "Main Street PBX");

        // Cancel writes nothing.
        save(v, QString());
        EXPECT_FALSE(QFile::exists(path("cancelled.txt")));
        EXPECT_EQ(QDir(dir.path()).entryList({"*.txt"}, QDir::Files), QStringList{"report.txt"});

        // The capture file and its recording are never written over.
        const QByteArray capture = read(path("KVA_0001.DAT"));
        const QByteArray audio = read(path("KVA_0001.AU"));
        for (const QString& target : {path("KVA_0001.DAT"), path("KVA_0001.AU"), dir.path() + "/./KVA_0001.DAT"}) {
            ui.platformMessages.clear();
            save(v, target);
            ASSERT_EQ(ui.platformMessages.size(), 1) << target.toStdString();
            EXPECT_EQ(ui.platformMessages.first(), pri::SystemWarningTitle + "|" + pri::ProtectedPathText(target));
        }
        EXPECT_EQ(read(path("KVA_0001.DAT")), capture);
        EXPECT_EQ(read(path("KVA_0001.AU")), audio);

        // A missing directory, a directory, a file in the way of a directory
        // and a file nobody may write (refused to the superuser too) give the
        // errno of the failure and the system's reason; a refused file is kept.
        struct Case { QString target; int code; QString reason; };
        QDir(dir.path()).mkdir("folder");
        ASSERT_TRUE(pri::testgen::WriteFile(path("read-only.txt"), "kept\r\n"));
        ASSERT_TRUE(QFile::setPermissions(path("read-only.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const Case cases[] = {{path("missing/report.txt"), 2, "No such file or directory"},
                              {path("folder"), 21, "Is a directory"},
                              {path("KVA_0001.AU/report.txt"), 20, "Not a directory"},
                              {path("read-only.txt"), 13, "Permission denied"}};
        for (const Case& c : cases) {
            ui.platformMessages.clear();
            save(v, c.target);
            EXPECT_EQ(ui.platformMessages,
                      QStringList{pri::SystemWarningTitle + "|" + pri::FileWriteErrorText(c.code, c.target)});
            EXPECT_EQ(pri::FileWriteErrorText(c.code, c.target),
                      "File Write Error - [" + QString::number(c.code) + "] while saving file:\r\n[" + c.target
                          + "]\r\n" + c.reason);
        }
        EXPECT_FALSE(QFile::exists(path("missing/report.txt")));
        EXPECT_EQ(read(path("read-only.txt")), "kept\r\n");
        EXPECT_EQ(modeBits(path("read-only.txt")), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".part").isEmpty());
    });
}

// A report saved over a private file keeps it private, one saved over a
// symbolic link goes to the file the link names, and the longest name the
// folder takes is saved.
TEST_F(SaveAsTextEndToEnd, AReplacedFileKeepsItsModeAndLinkAndAnyNameIsSaved)
{
    ASSERT_TRUE(pri::testgen::WriteFile(path("private.txt"), "old\r\n"));
    ASSERT_TRUE(QFile::setPermissions(path("private.txt"), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QDir(dir.path()).mkdir("reports"));
    ASSERT_TRUE(pri::testgen::WriteFile(path("reports/real.txt"), "old\r\n"));
    ASSERT_TRUE(QFile::link("reports/real.txt", path("link.txt")));
    const QString longName = path(QString(251, 'r') + ".txt");
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        for (const QString& target : {path("private.txt"), path("link.txt"), longName})
            save(v, target);
    });
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
    EXPECT_EQ(read(path("private.txt")), golden());
    EXPECT_EQ(modeBits(path("private.txt")), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(read(path("reports/real.txt")), golden());
    EXPECT_EQ(read(longName), golden());
}

// The report is written while a progress window shows the file, how far it
// has come and Cancel; the window goes once the report is in place.
TEST_F(SaveAsTextEndToEnd, ProgressIsShownWhileTheReportIsWritten)
{
    bool shown = false;
    int endValue = -1;
    onSaveProgress = [&](QDialog& d) {
        auto* p = qobject_cast<SaveAsTextProgress*>(&d);
        EXPECT_NE(p, nullptr);
        if (!p)
            return d.exec();
        shown = true;
        EXPECT_TRUE(app->modalWindows().isOpen(SaveAsTextProgress::Name)) << "registered while shown";
        EXPECT_EQ(p->windowTitle(), "Kelvara II - Save as Text");
        EXPECT_EQ(p->lblSaving->text(), "Saving File...");
        EXPECT_TRUE(p->lblPath->text().endsWith("report.txt")) << p->lblPath->text().toStdString();
        EXPECT_EQ(p->ProgressBar->value(), 0);
        EXPECT_TRUE(p->butCancel->isEnabled());
        EXPECT_TRUE(p->butCancel->isDefault());
        const int result = p->exec();
        endValue = p->ProgressBar->value();
        EXPECT_EQ(endValue, p->ProgressBar->maximum());
        return result;
    };
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        save(v, path("report.txt"));
        EXPECT_TRUE(shown);
        EXPECT_EQ(read(path("report.txt")), golden());
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
    });
}

// Cancel (and so Escape and the close box) stops the writing: the old file
// stays as it was, no partial file is left, nothing is said, and the window
// is back as it was.
TEST_F(SaveAsTextEndToEnd, CancelKeepsTheOldFileAndLeavesNoPartialFile)
{
    ASSERT_TRUE(pri::testgen::WriteFile(path("old.txt"), "the old report\r\n"));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    struct Case {
        const char* how;
        std::function<void(SaveAsTextProgress&)> stop;
    };
    const Case cases[] = {
        {"Cancel", [](SaveAsTextProgress& p) { QTest::mouseClick(p.butCancel, Qt::LeftButton); }},
        {"Escape", [](SaveAsTextProgress& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"close box", [](SaveAsTextProgress& p) { p.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Stopped as the window comes up, before the report's first piece.
        onSaveProgress = [&](QDialog& d) {
            auto& p = static_cast<SaveAsTextProgress&>(d);
            p.show();
            c.stop(p);
            EXPECT_FALSE(p.butCancel->isEnabled());
            EXPECT_EQ(p.lblSaving->text(), "Cancelling...");
            return p.exec();
        };
        openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
            save(v, path("old.txt"));
            EXPECT_TRUE(v.listCondensed->isVisible());
            EXPECT_FALSE(v.listLoadInfo->isVisible());
            EXPECT_TRUE(v.butClose->isEnabled());
            EXPECT_TRUE(v.butSaveAsText->isEnabled());
        });
        EXPECT_EQ(read(path("old.txt")), "the old report\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
    }
}

TEST_F(SaveAsTextEndToEnd, FailingWriteKeepsTheOldFile)
{
    ASSERT_TRUE(pri::testgen::WriteFile(path("old.txt"), "the old report\r\n"));
    // A file-size limit below the report's size makes a write fail (EFBIG).
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        struct rlimit small = old;
        small.rlim_cur = 2048;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        save(v, path("old.txt"));
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(ui.platformMessages, QStringList{pri::SystemWarningTitle + "|"
                                                   + pri::FileWriteErrorText(EFBIG, path("old.txt"))});
        EXPECT_TRUE(v.listCondensed->isVisible());
        EXPECT_TRUE(v.butClose->isEnabled());
    });
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(read(path("old.txt")), "the old report\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("old.txt").size(), 1)
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
}

// The save dialog starts in the download folder, then in the folder saved
// in last (not one where the file could not be written); "All Files" lists
// every file; it asks before replacing a file and adds no suffix.
TEST_F(SaveAsTextEndToEnd, SaveDialogStartsInTheDownloadsThenWhereItSaved)
{
    const QString downloads = path("downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(pri::testgen::WriteFile(downloads + "/README", "no dot\n"));
    ASSERT_TRUE(pri::testgen::WriteFile(downloads + "/notes.txt", "notes\n"));
    ASSERT_TRUE(QDir().mkpath(path("reports")));
    app->state.shell.general.DownloadDirectory = downloads;
    ASSERT_TRUE(QDir().mkpath(path("failed")));
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        {
            kvtest::FileSizeLimit disk(2048); // the disk fills
            ASSERT_TRUE(disk.ok());
            kvtest::FileDialogAnswer answer(path("failed/first"));
            QTest::mouseClick(v.butSaveAsText, Qt::LeftButton);
            ASSERT_TRUE(answer.seen);
            EXPECT_EQ(answer.startFolder, downloads);
        }
        EXPECT_EQ(ui.platformMessages.size(), 1);
        {
            kvtest::FileDialogAnswer answer(path("reports/first"), "All Files", 2);
            QTest::mouseClick(v.butSaveAsText, Qt::LeftButton);
            ASSERT_TRUE(answer.seen);
            EXPECT_EQ(answer.objectName, "CommonDialog_SaveAs");
            EXPECT_EQ(answer.title, "Save Captured ISDN Data As...");
            EXPECT_EQ(answer.startFolder, downloads);
            EXPECT_EQ(answer.types, (QStringList{"Text Documents (*.txt)", "All Files"}));
            EXPECT_EQ(answer.listed, (QStringList{"README", "notes.txt"}));
            EXPECT_TRUE(answer.save);
            EXPECT_TRUE(answer.asksBeforeReplacing);
            EXPECT_EQ(answer.defaultSuffix, QString());
            EXPECT_EQ(read(path("reports/first")), golden());
        }
        kvtest::FileDialogAnswer again{QString()};
        QTest::mouseClick(v.butSaveAsText, Qt::LeftButton);
        EXPECT_EQ(again.startFolder, path("reports"));
    });
    EXPECT_EQ(app->state.shell.general.SaveTextDirectory, path("reports"));
}

TEST_F(SaveAsTextEndToEnd, HandOverSharesTheListedFramesAroundTheFilter)
{
    std::shared_ptr<const pri::PriFrameSet> handed;
    qsizetype count = -1;
    pri::ReportHeading heading;
    bool hiddenAndModal = false;
    whileChildOpen = [&](QDialog&) {
        const pri::FilterHandOver& h = app->state.viewer.handOver;
        handed = h.frames;
        count = h.frameCount;
        heading = h.heading;
        hiddenAndModal = !viewer()->isVisible() && viewer()->modalLoopRunning();
        EXPECT_TRUE(pri::IsProtectedPath(path("KVA_0001.AU"), h.protectedPaths));
        EXPECT_TRUE(pri::IsProtectedPath(path("KVA_0001.DAT"), h.protectedPaths));
    };
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        v.listCondensed->setCurrentIndex(v.listCondensed->model()->index(6, 0));
        const QString shown = v.txtExpanded->toPlainText();
        v.MCauseCode->trigger();
        EXPECT_EQ(children, QStringList{"FilterCauseCode"});
        ASSERT_NE(handed, nullptr);
        EXPECT_EQ(handed.get(), v.frameList().frames().get()); // the same frames, not a copy
        EXPECT_EQ(count, v.frameList().rowCount());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(pri::DisplayLine(handed->texts.condensedLine(i)), v.frameList().rowText(i));
        EXPECT_EQ(heading.siteName, "Main Street PBX");
        EXPECT_EQ(heading.firstFrameTime, "03/09/11 At 12:34:01"); // row 0, not the selected row
        EXPECT_TRUE(hiddenAndModal);
        // Restored: visible, modal, same row and text, Close enabled.
        EXPECT_TRUE(v.isVisible());
        EXPECT_TRUE(v.modalLoopRunning());
        EXPECT_EQ(v.listCondensed->currentIndex().row(), 6);
        EXPECT_EQ(v.txtExpanded->toPlainText(), shown);
        EXPECT_TRUE(v.butClose->isEnabled());
        EXPECT_TRUE(v.contentFilterEnabled());
        EXPECT_TRUE(v.decodeTonesEnabled());
    });

    // Nothing listed: the entries do nothing.
    children.clear();
    ASSERT_TRUE(pri::testgen::WriteFile(path("KVA_0009.DAT"), "Empty\r\n"));
    openFiles({"KVA_0009.DAT"}, [&](OpenFile& v) {
        v.MCauseCode->trigger();
        v.saveAsText();
        EXPECT_TRUE(v.isVisible());
    });
    EXPECT_TRUE(children.isEmpty());
}

} // namespace
