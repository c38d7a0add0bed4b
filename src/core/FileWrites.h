#pragma once
// Replacing a file whole through QSaveFile. Qt's commit() puts the file in
// place even when its last buffered bytes could not be written (a full disk
// cuts the file silently), so the buffer is flushed and synced first and every
// failure is reported; the old file then stays as it was.

#include <QString>

class QFileDevice;
class QSaveFile;

namespace kv {

// Opens a save file for writing: its temporary file is made beside the
// target. False, with the reason in `why`, when the target is a folder or the
// temporary file cannot be made.
bool OpenSaveFile(QSaveFile& file, QString* why = nullptr);

// Flushes, syncs and commits an open save file. False, with the reason in
// `why`, when any byte did not reach the disk or the file could not be put in
// place; the temporary file is then removed and the target left as it was.
bool CommitSaveFile(QSaveFile& file, QString* why = nullptr);

// Drops what was written: the temporary file goes, the target stays as it was.
void DiscardSaveFile(QSaveFile& file);

// Why the last write to a file failed: the system's reason when it gave one,
// else Qt's.
QString SaveFileErrorText(const QFileDevice& file, int systemError);

} // namespace kv
