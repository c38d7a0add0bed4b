#pragma once
// Reading files that someone else may have put in place: the kind of a file is
// checked before it is opened, it is opened without blocking (a FIFO or a
// device never holds the caller), and reads are bounded and restarted after a
// signal.

#include <QString>
#include <QtGlobal>

struct stat;

namespace kv {

// Opens `path` read-only when it is a plain file (after symbolic links), and
// fills `st` from the open descriptor. -1 otherwise, with errno set (ENOENT
// when there is no such file, EINVAL when it is not a plain file).
int OpenPlainFile(const QString& path, struct stat& st);

// Reads up to `want` octets into `out`, as many reads as it takes. Returns
// the number read (fewer at the end of the file), or -1 on a read error.
qsizetype ReadUpTo(int fd, char* out, qsizetype want);

} // namespace kv
