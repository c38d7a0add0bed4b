#pragma once
// The program's own folders and files (its settings, its key, its site
// database, its lock) are the user's alone whatever the umask: folders are
// made with mode 0700, files narrowed to 0600.

#include <QString>

namespace kv {

// The per-user folder of the settings file, and that of the key file and the
// site database.
QString ProgramConfigFolder();
QString ProgramDataFolder();

// Makes `folder`, and every missing folder above it, with mode 0700. With
// `narrow`, the folder itself (one of the program's own) is narrowed to 0700
// when it is this user's and others could reach it. False when it is not a
// folder (a symbolic link to one counts), or is another user's, or cannot
// be made.
bool MakePrivateFolder(const QString& folder, bool narrow);

// Narrows a plain file of this user's to mode 0600; false when it cannot be.
bool MakePrivateFile(const QString& path);

// "QtProject.conf" in the per-user settings folder, where Qt's file dialogs
// would keep the folders last visited (the program keeps them nowhere).
QString FileDialogSettingsPath();

} // namespace kv
