#pragma once
// Every file that the user or the unit hands the program (captures and their
// recordings, captured signaling, saved results, the site database) is opened
// here, one way: the kind of the name is looked at first (so a FIFO or a
// device is never opened at all), the file is opened without blocking and the
// flag is cleared once it is open, and the open descriptor must be a plain
// file (so a name swapped for something else in between is still refused).
// Reads are bounded and restarted after a signal.
//
// Each reader turns a refusal into its own message.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QFile;
struct stat;

namespace kv {

// Opens `path` read-only when it is a plain file (after symbolic links), and
// fills `st` from the open descriptor. -1 otherwise, with errno set (ENOENT
// when there is no such file, EINVAL when it is not a plain file, what the
// open said otherwise).
int OpenPlainFile(const QString& path, struct stat& st);

// Whether the path, or any place it passes on its way to its file as the
// system follows its symbolic links (each link's own target too, so also
// /proc/self/root/...), lies under /proc, /sys or /dev: the system's own
// trees, whose files are made up as they are read (a read there can wait for
// ever, or take from the system what it reads). Only the kinds of the names
// on the way and the links' targets are read.
bool InSystemTree(const QString& path);

// The same into `file`, which then reads the descriptor and closes it. `st`,
// when given, is filled from the open descriptor. False with errno set as
// above.
bool OpenPlainFile(const QString& path, QFile& file, struct stat* st = nullptr);

// The modification time held in `st`, local time.
QDateTime ModificationTime(const struct stat& st);

// Reads up to `want` octets into `out`, as many reads as it takes. Returns
// the number read (fewer at the end of the file), or -1 on a read error.
qsizetype ReadUpTo(int fd, char* out, qsizetype want);

} // namespace kv
