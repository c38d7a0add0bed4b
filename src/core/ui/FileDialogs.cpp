#include "core/ui/FileDialogs.h"

#include "core/ui/ModalWindows.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace kv {

namespace {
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
