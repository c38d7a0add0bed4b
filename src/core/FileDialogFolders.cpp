#include "core/FileDialogFolders.h"

#include "core/PlainFileReads.h"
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

bool isFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // A file dialog looking into the system's own trees can block for minutes.
    return QFileInfo(path).isDir() && !InSystemTree(path);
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
