#pragma once
// Replacing a file whole through QSaveFile. Qt's commit() puts the file in
// place even when its last buffered bytes could not be written (a full disk
// cuts the file silently), so the buffer is flushed and synced first and every
// failure is reported; the old file then stays as it was.

#include <QString>

class QSaveFile;

namespace kv {

// Flushes, syncs and commits an open save file. False, with the reason in
// `why`, when any byte did not reach the disk or the file could not be put in
// place; the temporary file is then removed and the target left as it was.
bool CommitSaveFile(QSaveFile& file, QString* why = nullptr);

// Drops what was written: the temporary file goes, the target stays as it was.
void DiscardSaveFile(QSaveFile& file);

// Why the last write to a save file failed: the system's reason when it gave
// one, else Qt's.
QString SaveFileErrorText(const QSaveFile& file, int systemError);

} // namespace kv
