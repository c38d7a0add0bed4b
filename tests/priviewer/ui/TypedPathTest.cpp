// A whole path typed into a file dialog's name box key by key before the
// dialog is the active window (a user typing ahead of a loaded machine or a
// slow window manager) is the file the dialog gives: File > Open opens that
// capture, by Return or by the Open button, and Save as Text writes its
// report there. Before, the name box was left with the last part of the
// name, and accepting took the dialog to "/" and opened nothing.
#include "ViewerTestRig.h"
#include "support/FileDialogAnswer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kv;
using kvtest::ViewerRig;

namespace {

using TypedPath = ViewerRig;

// Types the path key by key as the window system delivers keys to the
// dialog's window, all before the dialog has been made the active window
// (the keys typed ahead), then presses Return or clicks the dialog's
// accepting button; notes what the name box held then.
struct TypeWholePath {
    QString typed;
    bool byButton = false;
    QString nameBoxBeforeAccept;

    void operator()(QFileDialog& d)
    {
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_TRUE(name && buttons && d.windowHandle() && d.parentWidget());
        // Shown, but the window active before it still is.
        QApplication::setActiveWindow(d.parentWidget()->window());
        ASSERT_NE(QApplication::activeWindow(), &d);
        for (const QChar c : typed)
            QTest::keyClick(d.windowHandle(), c.toLatin1());
        nameBoxBeforeAccept = name->text();
        if (byButton) {
            QAbstractButton* accept = buttons->button(d.acceptMode() == QFileDialog::AcceptSave
                                                          ? QDialogButtonBox::Save
                                                          : QDialogButtonBox::Open);
            ASSERT_TRUE(accept);
            QTest::mouseClick(accept, Qt::LeftButton);
        } else {
            QTest::keyClick(d.windowHandle(), Qt::Key_Return);
        }
    }
};

TEST_F(TypedPath, FileOpenOpensTheCaptureTyped)
{
    // The dialog starts elsewhere: the path names a folder it has not listed.
    const QString downloads = path("downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(QDir().mkpath(path("captures/site")));
    writeCapture("captures/site/KVA_0007.DAT", 4, 7, "Typed Site");
    app->state.shell.general.DownloadDirectory = downloads;
    app->mainWindow()->chooseFiles = nullptr; // Qt's own dialog

    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "by the Open button" : "by Return");
        TypeWholePath type{path("captures/site/KVA_0007.DAT"), byButton, QString()};
        kvtest::FileDialogAnswer answer([&type](QFileDialog& d) { type(d); });
        QString fileShown, siteShown;
        int rows = -1;
        QObject scope;
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, &scope, [&] {
            OpenFile* v = viewer();
            if (!v || !v->isVisible() || v->runActive())
                return;
            look.stop();
            fileShown = v->lblFileName->text();
            siteShown = v->lblSiteName->text();
            rows = v->frameList().rowCount();
            v->done(QDialog::Accepted);
        });
        look.start();
        app->mainWindow()->action("MFileOpen")->trigger();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(type.nameBoxBeforeAccept.toStdString(), type.typed.toStdString());
        EXPECT_TRUE(answer.closedWhileShown) << "the dialog did not take the typed path";
        EXPECT_EQ(app->state.shell.OpenFileNames.toStdString(), type.typed.toStdString());
        EXPECT_EQ(fileShown.toStdString(), "KVA_0007.DAT");
        EXPECT_EQ(siteShown.toStdString(), "Typed Site");
        EXPECT_EQ(rows, 4);
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
    }
}

TEST_F(TypedPath, SaveAsTextWritesWhereThePathTyped)
{
    writeCapture("KVA_0001.DAT", 4, 1);
    const QString downloads = path("downloads");
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(QDir().mkpath(path("reports/site")));
    app->state.shell.general.DownloadDirectory = downloads;
    openFiles({"KVA_0001.DAT"}, [&](OpenFile& v) {
        for (const bool byButton : {false, true}) {
            SCOPED_TRACE(byButton ? "by the Save button" : "by Return");
            const QString target = path(byButton ? "reports/site/by-button.txt" : "reports/site/by-return.txt");
            TypeWholePath type{target, byButton, QString()};
            kvtest::FileDialogAnswer answer([&type](QFileDialog& d) { type(d); });
            QTest::mouseClick(v.butSaveAsText, Qt::LeftButton);
            ASSERT_TRUE(answer.seen);
            EXPECT_EQ(type.nameBoxBeforeAccept.toStdString(), target.toStdString());
            EXPECT_TRUE(answer.closedWhileShown) << "the dialog did not take the typed path";
            EXPECT_TRUE(QFile::exists(target));
        }
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join("\n").toStdString();
    });
}

} // namespace
