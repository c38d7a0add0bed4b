#pragma once
// Where the program's file dialogs start: each kind of dialog in the folder
// it last used a file in (a save dialog: wrote its file in), at first in the
// download directory, and in the home directory when neither exists (any
// more). A folder under /proc, /sys or /dev counts as none. The folders are
// kept with the "General" settings.

#include "state/ShellState.h"

#include <QString>

namespace kv {

enum class FileDialogKind {
    Open,        // File > Open
    SaveAsText,  // Save as Text of the capture viewer and the content filters
    PrintToFile, // Print To File
};

// The folder a dialog of that kind starts in.
QString FileDialogStartFolder(const GeneralSettings& settings, FileDialogKind kind);
// The start folder with the name proposed in it; the folder alone without
// a name.
QString FileDialogStartPath(const GeneralSettings& settings, FileDialogKind kind, const QString& name);
// Where the download folder's picker starts: in the folder the download
// directory box shows ("~" and a relative path taken from the home
// directory) when it exists, else where a dialog starts before it used a
// folder (the download directory of the settings, then the home directory).
QString DownloadFolderPickerStart(const GeneralSettings& settings, const QString& shown);
// Notes the folder of the file as the one that kind of dialog used last
// (nothing for an empty path).
void RememberFileDialogFolder(GeneralSettings& settings, FileDialogKind kind, const QString& chosenFile);

} // namespace kv
