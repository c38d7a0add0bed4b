#pragma once
// Answers the next file dialog the program shows (Qt's own dialog, as it is
// offscreen): notes the folder it starts in and the file types it offers,
// and, when asked, the names it lists in its start folder under one of the
// types; then chooses a path or cancels, or acts while it is shown (the
// program may close it meanwhile). Its look ends with the object, so it never
// answers a dialog of a later test.

#include "support/OutsideProgram.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace kvtest {

// A throw-away folder with two folders in it: "downloads", where a dialog
// starts at first, and "other", where it is used.
struct DialogFolders {
    QTemporaryDir dir;
    QString downloads = made("downloads");
    QString other = made("other");

    QString made(const QString& name)
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }
};

class FileDialogAnswer : public QObject {
public:
    // choose: the path to choose; empty to cancel.
    // listUnder: the caption of the type whose listing of the start folder
    // is noted, once it shows `expected` names or after a while (none asked:
    // nothing is noted).
    explicit FileDialogAnswer(QString choose, QString listUnder = QString(), int expected = 0)
        : choose_(std::move(choose)), listUnder_(std::move(listUnder)), expected_(expected)
    {
        look();
    }

    // Runs whileShown in place of an answer; a dialog still shown after it is
    // cancelled, and closedWhileShown tells which it was.
    explicit FileDialogAnswer(std::function<void(QFileDialog&)> whileShown) : whileShown_(std::move(whileShown))
    {
        look();
    }

    bool seen = false;
    QString objectName;
    QString title;
    QString startFolder;
    QStringList types; // as the type box shows them
    QString selectedType;
    QStringList listed; // the enabled names under listUnder, sorted
    QString proposedName; // the name box's text when shown
    bool save = false;
    bool asksBeforeReplacing = false;
    QString defaultSuffix;
    bool closedWhileShown = false;

private:
    void look()
    {
        look_.setInterval(10);
        QObject::connect(&look_, &QTimer::timeout, this, [this] { answer(); });
        look_.start();
    }

    void answer()
    {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        look_.stop();
        seen = true;
        objectName = dialog->objectName();
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        save = dialog->acceptMode() == QFileDialog::AcceptSave;
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            proposedName = name->text();
        asksBeforeReplacing = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        defaultSuffix = dialog->defaultSuffix();
        if (auto* box = dialog->findChild<QComboBox*>("fileTypeCombo")) {
            for (int i = 0; i < box->count(); ++i)
                types << box->itemText(i);
            selectedType = box->currentText();
            if (!listUnder_.isEmpty())
                listUnder(*dialog, *box);
        }
        if (whileShown_) {
            QPointer<QFileDialog> shown(dialog);
            whileShown_(*dialog);
            closedWhileShown = !shown || !shown->isVisible();
            if (shown && shown->isVisible())
                shown->reject();
            return;
        }
        if (choose_.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name box, as a user would (selectFile() leaves a
        // box that has the focus alone).
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(choose_);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept()
    }

    void listUnder(QFileDialog& dialog, QComboBox& box)
    {
        // As the user picks it: the dialog follows the box's activation.
        const int index = box.findText(listUnder_);
        if (index < 0)
            return; // no such type: nothing listed
        box.setCurrentIndex(index);
        emit box.activated(index);
        auto* view = dialog.findChild<QListView*>("listView");
        if (!view)
            return;
        auto names = [&] {
            QStringList out;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex i = view->model()->index(row, 0, root);
                if (!view->isRowHidden(row) && (view->model()->flags(i) & Qt::ItemIsEnabled))
                    out << i.data().toString();
            }
            out.sort();
            return out;
        };
        // The listing comes in from another thread.
        if (!kvtest::WaitUntil([&] { return names().size() >= expected_; }))
            qWarning("the file dialog listed fewer names than expected");
        listed = names();
    }

    std::function<void(QFileDialog&)> whileShown_;
    QString choose_;
    QString listUnder_;
    int expected_ = 0;
    QTimer look_;
};

} // namespace kvtest
