#include "core/FileDialogFolders.h"

#include "core/ProgramSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {
QString GeneralSettings::*folderOf(FileDialogKind kind)
{
    switch (kind) {
    case FileDialogKind::Open:
        return &GeneralSettings::OpenDirectory;
    case FileDialogKind::SaveAsText:
        return &GeneralSettings::SaveTextDirectory;
    case FileDialogKind::PrintToFile:
        break;
    }
    return &GeneralSettings::PrintFileDirectory;
}

// The system's own trees, whose files are made up as they are read: a file
// dialog looking into them can block for minutes.
bool underSystemTree(const QString& path)
{
    for (const QString& tree : {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")})
        if (path == tree || path.startsWith(tree + QLatin1Char('/')))
            return true;
    return false;
}

bool isFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && !underSystemTree(QDir::cleanPath(path)) && !underSystemTree(info.canonicalFilePath());
}
} // namespace

QString FileDialogStartFolder(const GeneralSettings& settings, FileDialogKind kind)
{
    const QString home = QDir::homePath();
    const QString& last = settings.*folderOf(kind);
    if (isFolder(last))
        return QDir::cleanPath(last);
    QString downloads = ResolveDownloadDirectory(settings.DownloadDirectory, home);
    if (downloads.isEmpty())
        downloads = DefaultDownloadDirectory();
    if (isFolder(downloads))
        return downloads;
    return home;
}

QString FileDialogStartPath(const GeneralSettings& settings, FileDialogKind kind, const QString& name)
{
    const QString folder = FileDialogStartFolder(settings, kind);
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void RememberFileDialogFolder(GeneralSettings& settings, FileDialogKind kind, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    settings.*folderOf(kind) = QFileInfo(chosenFile).absolutePath();
}

} // namespace kv
