/*
 * Chooses and remembers file-dialog start folders kept in GeneralSettings. A pointer-to-member per
 * dialog kind lets the same code read and write the right field. The search order is the last-used
 * folder, then the resolved download directory or the default one, then home. Each candidate must
 * be an existing absolute folder outside the system trees.
 */
#include "core/FileDialogFolders.h"

#include "core/PlainFileReads.h"
#include "core/ProgramSettings.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {
// Returning a member pointer lets FileDialogStartFolder read and RememberFileDialogFolder write
// through the same choice. PrintToFile falls through to the final return.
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
    // Relative paths are rejected, so a stored relative value is never taken against the working
    // directory.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // A file dialog looking into the system's own trees can block for minutes.
    return QFileInfo(path).isDir() && !InSystemTree(path);
}
// Before a dialog used a folder: the download directory, else home.
QString firstStartFolder(const GeneralSettings& settings, const QString& home)
{
    QString downloads = ResolveDownloadDirectory(settings.DownloadDirectory, home);
    // When the setting resolves to nothing, the built-in default download directory is tried.
    if (downloads.isEmpty())
        downloads = DefaultDownloadDirectory();
    if (isFolder(downloads))
        return downloads;
    return home;
}
} // namespace

QString FileDialogStartFolder(const GeneralSettings& settings, FileDialogKind kind)
{
    const QString home = QDir::homePath();
    const QString& last = settings.*folderOf(kind);
    if (isFolder(last))
        return QDir::cleanPath(last);
    return firstStartFolder(settings, home);
}

QString DownloadFolderPickerStart(const GeneralSettings& settings, const QString& shown)
{
    const QString home = QDir::homePath();
    const QString folder = ResolveDownloadDirectory(shown, home);
    if (isFolder(folder))
        return QDir::cleanPath(folder);
    return firstStartFolder(settings, home);
}

QString FileDialogStartPath(const GeneralSettings& settings, FileDialogKind kind, const QString& name)
{
    const QString folder = FileDialogStartFolder(settings, kind);
    // A folder "/home/u/logs" and the name "x.txt" give "/home/u/logs/x.txt".
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void RememberFileDialogFolder(GeneralSettings& settings, FileDialogKind kind, const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    // The folder is stored even if it later vanishes; isFolder rejects it on the next use.
    // "/tmp/a/b.txt" stores "/tmp/a".
    settings.*folderOf(kind) = QFileInfo(chosenFile).absolutePath();
}

} // namespace kv
