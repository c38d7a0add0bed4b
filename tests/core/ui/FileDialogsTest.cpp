// The file dialogs on Qt's own dialog: the types show their captions as
// given and list the names their patterns match in letter case too (as the
// program takes names), "All Files" every name, those without a dot too; a dialog
// of a kind starts in the download folder, then where it opened a file (a
// save dialog: where its caller wrote the file); a save dialog adds the
// suffix of the type chosen to a name typed without one.

#include "core/PrivateFolders.h"
#include "core/QSettingsStore.h"
#include "core/ui/FileDialogs.h"
#include "support/FifoTrap.h"
#include "support/FileDialogAnswer.h"
#include "support/OutsideProgram.h"

#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace kv;
using kvtest::FileDialogAnswer;

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FileDialogs, TypesShowTheirCaptionsMatchLetterCaseAndAllFilesListsEveryName)
{
    QTemporaryDir dir;
    for (const char* name : {"README", "notes.txt", "KVA_0001.DAT", "kva_0002.dat", "NOTES.TXT"})
        touch(dir.filePath(name));
    struct Case {
        QString filter;
        QString type;
        QStringList captions;
        QStringList listed;
    };
    const QStringList all{"KVA_0001.DAT", "NOTES.TXT", "README", "kva_0002.dat", "notes.txt"};
    const Case cases[] = {
        {"Text Documents (*.txt)|*.txt|All Files|*.*", "All Files", {"Text Documents (*.txt)", "All Files"}, all},
        {"Text Documents (*.txt)|*.txt|All Files|*.*", "Text Documents (*.txt)", {"Text Documents (*.txt)", "All Files"},
         {"notes.txt"}},
        {"All Files (*.*)|*.*|Text Files(*.txt)|*.txt|", "All Files (*.*)", {"All Files (*.*)", "Text Files(*.txt)"}, all},
        {"KV II Primary Rate Data Files|KVA_*.DAT|KV II Saved Results|KVC_*.DAT", "KV II Primary Rate Data Files",
         {"KV II Primary Rate Data Files", "KV II Saved Results"}, {"KVA_0001.DAT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.filter + " under " + c.type).toStdString());
        FileDialogRequest request;
        request.filter = c.filter;
        request.startPath = dir.path();
        FileDialogAnswer answer(QString(), c.type, int(c.listed.size()));
        EXPECT_TRUE(RunFileDialog(nullptr, nullptr, request).isEmpty());
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.types.join("|"), c.captions.join("|"));
        EXPECT_EQ(answer.selectedType, c.captions.first());
        EXPECT_EQ(answer.listed.join("|").toStdString(), c.listed.join("|").toStdString());
    }
}

TEST(FileDialogs, AKindStartsInTheDownloadsThenWhereItUsedAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("downloads"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("reports"));
    touch(dir.filePath("reports/KVA_0001.DAT"));
    GeneralSettings g;
    g.DownloadDirectory = dir.filePath("downloads");
    FileDialogRequest request;
    request.title = "Save";
    request.filter = "All Files (*.*)|*.*|Text Files(*.txt)|*.txt|";
    request.save = true;
    request.selectedType = "Text Files(*.txt)";
    request.defaultSuffix = [](const QString& type) { return type.startsWith("Text") ? QString("txt") : QString(); };

    {
        FileDialogAnswer answer{QString()}; // cancelled: nothing is remembered
        EXPECT_TRUE(RunFileDialog(nullptr, nullptr, g, FileDialogKind::PrintToFile, request).isEmpty());
        EXPECT_EQ(answer.startFolder, dir.filePath("downloads"));
        EXPECT_EQ(answer.selectedType, "Text Files(*.txt)");
    }
    {
        // A file to be written: its folder counts once it was written (the
        // caller's part), not when it is chosen.
        FileDialogAnswer answer(dir.filePath("reports/results"));
        EXPECT_EQ(RunFileDialog(nullptr, nullptr, g, FileDialogKind::PrintToFile, request).join("|").toStdString(),
                  dir.filePath("reports/results.txt").toStdString());
        EXPECT_EQ(answer.startFolder, dir.filePath("downloads"));
        EXPECT_EQ(request.selectedType.toStdString(), "Text Files(*.txt)");
        FileDialogAnswer next{QString()};
        RunFileDialog(nullptr, nullptr, g, FileDialogKind::PrintToFile, request, "results.txt");
        EXPECT_EQ(next.startFolder, dir.filePath("downloads"));
    }
    {
        // A file opened: its folder at once, for that kind alone.
        FileDialogRequest open;
        open.title = "Open";
        open.filter = "All Files (*.*)|*.*";
        FileDialogAnswer answer(dir.filePath("reports/KVA_0001.DAT"));
        EXPECT_EQ(RunFileDialog(nullptr, nullptr, g, FileDialogKind::Open, open).size(), 1);
        FileDialogAnswer again{QString()};
        RunFileDialog(nullptr, nullptr, g, FileDialogKind::Open, open);
        EXPECT_EQ(again.startFolder, dir.filePath("reports"));
        FileDialogAnswer other{QString()};
        RunFileDialog(nullptr, nullptr, g, FileDialogKind::SaveAsText, request);
        EXPECT_EQ(other.startFolder, dir.filePath("downloads"));
    }
}

// The files a folder's entries were opened as (inotify), from the watch's
// start: reading a file's first bytes opens it.
class OpenedFiles {
public:
    explicit OpenedFiles(const QString& folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ >= 0 ? inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) : -1)
    {
    }
    ~OpenedFiles()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return watch_ >= 0; }
    QStringList names()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!(e->mask & IN_ISDIR) && e->len > 0)
                    names_ << QString::fromLocal8Bit(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return names_;
    }

private:
    int fd_;
    int watch_;
    QStringList names_;
};

// A dialog names its files' types and icons from their names: it opens none
// of them, not one whose name says nothing of its kind, not a FIFO, whether it
// lists the folder, is typed the folder's path and Enter, or completes a name.
TEST(FileDialogs, NoFileIsOpenedToShowItsTypeOrIcon)
{
    QTemporaryDir dir;
    const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n";
    for (const char* name : {"report", "KVA_0001.DAT", "kva_0002.dat", "notes.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    kvtest::FifoTrap fifo(dir.filePath("pipe"));
    ASSERT_TRUE(fifo.made());
    OpenedFiles opened(dir.path());
    ASSERT_TRUE(opened.watching());
    QTemporaryDir elsewhere; // where the dialogs start
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        FileDialogRequest request;
        request.filter = "All Files|*.*";
        request.save = save;
        request.startPath = elsewhere.path();
        FileDialogAnswer answer([&](QFileDialog& d) {
            auto* view = d.findChild<QListView*>("listView");
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(view && name);
            name->setFocus();
            // The folder typed and Enter, as a user goes to a folder.
            name->setText(dir.path());
            QTest::keyClick(name, '/');
            QTest::keyClick(name, Qt::Key_Return);
            ASSERT_TRUE(kvtest::WaitUntil(
                [&] { return view->model()->rowCount(view->rootIndex()) == 4; }))
                << "the folder was not listed: " << d.directory().absolutePath().toStdString() << " rows "
                << view->model()->rowCount(view->rootIndex()); // the FIFO is not listed
            for (int row = 0; row < 4; ++row) {
                const QModelIndex i = view->model()->index(row, 0, view->rootIndex());
                EXPECT_FALSE(i.data(Qt::DecorationRole).value<QIcon>().isNull()) << row;
                EXPECT_NE(view->model()->index(row, 2, view->rootIndex()).data().toString().toStdString(),
                          "PDF document");
            }
            // A name completed from its first letters, as the box offers.
            name->setText(dir.filePath("re"));
            QTest::keyClick(name, 'p');
            QTest::qWait(200);
        });
        EXPECT_TRUE(RunFileDialog(nullptr, nullptr, request).isEmpty());
        ASSERT_TRUE(answer.seen);
    }
    EXPECT_EQ(opened.names(), QStringList());
    EXPECT_FALSE(fifo.opened());
}

TEST(FileDialogs, AFolderDialogGivesTheFolderChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("reports"));
    FileDialogRequest request;
    request.title = "Folder";
    request.folder = true;
    request.startPath = dir.path();
    FileDialogAnswer answer(dir.filePath("reports"));
    EXPECT_EQ(RunFileDialog(nullptr, nullptr, request), QStringList{dir.filePath("reports")});
    EXPECT_EQ(answer.startFolder, dir.path());
    EXPECT_FALSE(answer.save);
}

// With the process's native-format settings kept off disk, as the program
// does at its start, Qt's file dialog keeps its own settings (history,
// sidebar, view) nowhere: opening and closing dialogs, cancelled or with a
// file chosen, changes nothing in the settings folder, so a disk that stalls
// cannot hold the program as a dialog closes. The program's own settings are
// still written to their file.
TEST(FileDialogs, ADialogKeepsNothingOfItsOwnInTheSettingsFolder)
{
    KeepProcessNativeSettingsOffDisk();
    QTemporaryDir dir;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    QFile::remove(config + "/QtProject.conf");
    auto listing = [&config] {
        QStringList out;
        QDirIterator it(config, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo f(it.next());
            out << f.filePath() + " " + QString::number(f.size()) + " " +
                       f.lastModified().toString(Qt::ISODateWithMs);
        }
        out.sort();
        return out;
    };
    const QStringList before = listing();
    for (const QString& chosen : {QString(), dir.filePath("report.txt")}) {
        FileDialogRequest request;
        request.title = "Save";
        request.save = true;
        request.filter = "Text Documents (*.txt)|*.txt";
        request.startPath = dir.path();
        FileDialogAnswer answer(chosen);
        EXPECT_EQ(RunFileDialog(nullptr, nullptr, request).join("|"), chosen);
    }
    EXPECT_FALSE(QFile::exists(config + "/QtProject.conf"));
    EXPECT_EQ(listing(), before);

    {
        QSettingsStore own;
        own.setValue("General", "Port", "2");
        own.sync();
    }
    QFile ini(ProgramConfigFolder() + "/Kelvara II.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Port=2"));
}

// A question the file dialog asks of its own (a file to be replaced, a file
// not found) gives the activation back to the dialog as it closes, also when
// the dialog was opened from another modal window: keys typed next go to
// its name box.
TEST(FileDialogs, TheDialogIsActiveAgainAfterItsOwnQuestion)
{
    QTemporaryDir dir;
    touch(dir.filePath("existing.pdf"));
    struct Case {
        const char* what;
        bool save;
        bool fromADialog;
        const char* name;
        const char* asked;
        std::function<void(QMessageBox&)> answer;
    };
    const auto button = [](QMessageBox::StandardButton b) {
        return [b](QMessageBox& box) { box.button(b)->click(); };
    };
    const Case cases[] = {
        {"Replace? No", true, true, "existing.pdf", "already exists", button(QMessageBox::No)},
        {"Replace? Escape", true, true, "existing.pdf", "already exists",
         [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"Replace? No, from the main window", true, false, "existing.pdf", "already exists", button(QMessageBox::No)},
        {"File not found, OK", false, true, "missing.pdf", "File not found", button(QMessageBox::Ok)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        main.show();
        QDialog owner(&main);
        FileDialogRequest request;
        request.title = "PDF File";
        request.filter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*|";
        request.startPath = dir.path();
        request.save = c.save;
        QString asked;
        QWidget* focus = nullptr;
        QLineEdit* nameBox = nullptr;
        FileDialogAnswer answer([&](QFileDialog& dialog) {
            nameBox = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(nameBox);
            ASSERT_TRUE(kvtest::WaitForWindowActive(&dialog));
            nameBox->setText(c.name);
            QTimer look;
            look.setInterval(10);
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    look.stop();
                    asked = box->text();
                    c.answer(*box);
                }
            });
            look.start();
            QTest::keyClick(nameBox, Qt::Key_Return); // returns once the question has closed
            ASSERT_TRUE(dialog.isVisible());
            EXPECT_TRUE(kvtest::WaitUntil([&] { return dialog.isActiveWindow(); })) << "nothing is active";
            focus = QApplication::focusWidget();
        });
        if (c.fromADialog) {
            QTimer::singleShot(0, &owner, [&] {
                RunFileDialog(&owner, nullptr, request);
                owner.done(0);
            });
            owner.exec();
        } else {
            RunFileDialog(&main, nullptr, request);
        }
        ASSERT_TRUE(answer.seen);
        EXPECT_TRUE(asked.contains(c.asked)) << asked.toStdString();
        EXPECT_EQ(focus, nameBox);
    }
}

// A key that reaches the name box while the dialog's own question is up
// leaves the question the active window: the dialog is not made active over
// it, nor its name box focused. The question still takes its answer, and the
// dialog is active again after it.
TEST(FileDialogs, AKeyForTheNameBoxLeavesTheDialogsQuestionActive)
{
    QTemporaryDir dir;
    touch(dir.filePath("existing.pdf"));
    QWidget main;
    main.show();
    FileDialogRequest request;
    request.title = "PDF File";
    request.filter = "PDF Files (*.pdf)|*.pdf|";
    request.startPath = dir.path();
    request.save = true;
    bool asked = false, questionActive = false, nameBoxFocused = true, dialogActiveAfter = false;
    FileDialogAnswer answer([&](QFileDialog& dialog) {
        auto* nameBox = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(nameBox);
        ASSERT_TRUE(kvtest::WaitForWindowActive(&dialog));
        nameBox->setText("existing.pdf");
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow())
                return;
            look.stop();
            asked = true;
            QTest::keyClick(nameBox, Qt::Key_A);
            questionActive = box->isActiveWindow();
            nameBoxFocused = nameBox->hasFocus();
            box->button(QMessageBox::No)->click();
        });
        look.start();
        QTest::keyClick(nameBox, Qt::Key_Return); // returns once the question has closed
        dialogActiveAfter = kvtest::WaitUntil([&] { return dialog.isActiveWindow(); });
    });
    RunFileDialog(&main, nullptr, request);
    ASSERT_TRUE(answer.seen);
    ASSERT_TRUE(asked) << "the dialog did not ask whether to replace the file";
    EXPECT_TRUE(questionActive) << "the dialog was made active over its question";
    EXPECT_FALSE(nameBoxFocused);
    EXPECT_TRUE(dialogActiveAfter);
}

} // namespace
