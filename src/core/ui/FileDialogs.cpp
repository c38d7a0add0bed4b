#include "core/ui/FileDialogs.h"

#include "core/ui/ModalWindows.h"
#include "core/ui/WindowActivation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRegularExpression>
#include <optional>

namespace kv {

namespace {

// Icons and type names from a file's name and what the file system says of
// it (folder or not), never from its contents. Qt's own provider reads a
// file's first bytes to name its type, on the thread that shows the dialog:
// a file whose read waits for ever (the kernel's log under /proc) would hold
// the whole program there. The sidebar, the folder list and the name box's
// completion all take the dialog's provider.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return QStringLiteral("Drive");
        if (info.isDir())
            return QStringLiteral("Folder");
        // By the name alone: this call opens nothing.
        const QList<QMimeType> byName = QMimeDatabase().mimeTypesForFileName(info.fileName());
        if (!byName.isEmpty() && !byName.first().comment().isEmpty())
            return byName.first().comment();
        return info.suffix().isEmpty() ? QStringLiteral("File") : info.suffix() + QStringLiteral(" File");
    }
};

// Held by the dialog, so the provider lasts as long as the dialog's model
// (made before it, so gone before it).
class DialogIcons : public QObject {
public:
    explicit DialogIcons(QFileDialog& dialog) : QObject(&dialog) { dialog.setIconProvider(&provider_); }

private:
    NameOnlyIconProvider provider_;
};

// Qt's open dialog greys its Open button for a name that exists but that the
// type chosen hides, while Enter in the name box takes that name (its caller
// then says what it makes of it). The button takes what Enter takes: it is
// given back whenever the name typed is an existing file.
class OpenTakesTypedName : public QObject {
public:
    OpenTakesTypedName(QFileDialog& dialog, QLineEdit& name, QAbstractButton& open)
        : QObject(&dialog), dialog_(dialog), name_(name), open_(open)
    {
        // Connected after the dialog's own handling of the text.
        connect(&name_, &QLineEdit::textChanged, this, [this] { recheck(); });
        open_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &open_ && event->type() == QEvent::EnabledChange)
            recheck();
        return false;
    }

private:
    void recheck()
    {
        if (!open_.isEnabled() && typedFileExists())
            open_.setEnabled(true);
    }

    // One name, as Enter takes it (Qt's dialog lists several names in
    // quotes only when they are shown).
    bool typedFileExists() const
    {
        const QString typed = name_.text();
        if (typed.isEmpty() || typed.contains(QLatin1Char('"')))
            return false;
        const QFileInfo info(dialog_.directory().absoluteFilePath(typed));
        return info.exists() && !info.isDir();
    }

    QFileDialog& dialog_;
    QLineEdit& name_;
    QAbstractButton& open_;
};

// Qt's dialog tells a name typed into its name box from one picked in its
// list by whether the box has the application's focus: without it, each
// part of a path typed that names an existing folder or file is selected in
// the list and kept selected, the box is given the last name selected, and
// accepting takes the first selection ("/"), so the dialog goes to the root
// folder and opens nothing. Keys that reach the box before the window system
// has made the dialog the active window (typed ahead while it opens, on a
// loaded machine or under a slow window manager) are such keys. A key that
// reaches the box makes the dialog the active window with the box focused
// first, as the window system's own activation would have.
class TypedKeysFocusTheNameBox : public QObject {
public:
    TypedKeysFocusTheNameBox(QFileDialog& dialog, QLineEdit& name) : QObject(&dialog), dialog_(dialog), name_(name)
    {
        name_.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &name_ && (type == QEvent::ShortcutOverride || type == QEvent::KeyPress ||
                                  type == QEvent::InputMethod))
            focusNameBox();
        return false;
    }

private:
    void focusNameBox()
    {
        // Never over a question the dialog asks, nor a list the box shows.
        if (name_.hasFocus() || !dialog_.isVisible() || QApplication::activePopupWidget() ||
            QApplication::activeModalWidget() != &dialog_)
            return;
        if (QApplication::activeWindow() != &dialog_)
            QApplication::setActiveWindow(&dialog_);
        name_.setFocus(Qt::OtherFocusReason);
    }

    QFileDialog& dialog_;
    QLineEdit& name_;
};

struct FileType {
    QString caption;
    QString nameFilter;
};

QList<FileType> fileTypes(const QString& filter)
{
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QList<FileType> types;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(separators, Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        patterns.removeDuplicates();
        // Qt shows the text before the last parentheses when details are
        // hidden: that is the caption, whatever parentheses it holds itself.
        types.append({parts[i], parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')});
    }
    return types;
}

// The caption of the type a dialog names as selected: Qt gives the name
// filter or, with the details hidden, the caption shown.
QString captionOf(const QList<FileType>& types, const QString& selected)
{
    for (const FileType& t : types)
        if (t.nameFilter == selected || t.caption == selected)
            return t.caption;
    return types.isEmpty() ? QString() : types.first().caption;
}
} // namespace

QStringList FileDialogNameFilters(const QString& filter)
{
    QStringList out;
    for (const FileType& t : fileTypes(filter))
        out << t.nameFilter;
    return out;
}

void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    // First: the dialog lists its folders from here on.
    new DialogIcons(dialog);
    // A question the dialog asks of its own gives it the activation back.
    GiveActivationBackAfterModalWindows();
    const QList<FileType> types = fileTypes(request.filter);
    if (!request.objectName.isEmpty())
        dialog.setObjectName(request.objectName);
    dialog.setWindowTitle(request.title);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    if (request.folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // The program takes file names as they are written, letter case
    // included: a type lists only the names it matches exactly (kva_0001.dat
    // is not a "KVA_*.DAT" file). Set before the types, which are matched
    // under it.
    dialog.setFilter(dialog.filter() | QDir::CaseSensitive);
    QStringList filters;
    for (const FileType& t : types)
        filters << t.nameFilter;
    dialog.setNameFilters(filters);
    for (const FileType& t : types)
        if (t.caption == request.selectedType)
            dialog.selectNameFilter(t.nameFilter);

    if (request.save && request.defaultSuffix) {
        auto suffixFor = [&dialog, types, rule = request.defaultSuffix](const QString& nameFilter) {
            dialog.setDefaultSuffix(rule(captionOf(types, nameFilter)));
        };
        suffixFor(dialog.selectedNameFilter());
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixFor);
    }

    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name)
        new TypedKeysFocusTheNameBox(dialog, *name);
    if (!request.save && !request.folder) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (name && open)
            new OpenTakesTypedName(dialog, *name, *open);
    }

    const QFileInfo start(request.startPath);
    if (request.startPath.isEmpty())
        return;
    if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
    } else {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
}

QStringList RunFileDialog(QWidget* parent, ModalWindows* modal, FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    SetUpFileDialog(dialog, request);
    int result = QDialog::Rejected;
    {
        std::optional<ModalWindows::Scope> open;
        if (modal)
            open.emplace(*modal, request.objectName, dialog);
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        request.selectedType = captionOf(fileTypes(request.filter), dialog.selectedNameFilter());
    return chosen;
}

QStringList RunFileDialog(QWidget* parent, ModalWindows* modal, GeneralSettings& settings, FileDialogKind kind,
                          FileDialogRequest& request, const QString& name)
{
    request.startPath = FileDialogStartPath(settings, kind, name);
    const QStringList chosen = RunFileDialog(parent, modal, request);
    if (!chosen.isEmpty() && !request.save)
        RememberFileDialogFolder(settings, kind, chosen.first());
    return chosen;
}

} // namespace kv
