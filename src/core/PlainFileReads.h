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

#include <functional>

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
// on the way and the links' targets are read. A path that cannot be followed
// so (a place whose name grows too long, one that cannot be looked at, a
// link that cannot be read, more links than the system follows) counts as
// lying there: where it leads is not known.
bool InSystemTree(const QString& path);

// Whether the open file lies on one of the kernel's own file systems: proc,
// sysfs, devtmpfs (found in the mount table), debugfs, tracefs, securityfs,
// selinuxfs, smackfs, apparmorfs, cgroup and cgroup2, resctrl, configfs,
// pstore, efivarfs, bpf, binfmt_misc, devpts, nsfs, usbfs, xenfs, openprom.
// True when that cannot be told (also when the mount table cannot be read
// whole).
bool OnKernelFileSystem(int fd);

// For tests: the mount table OnKernelFileSystem reads (empty: the process's
// own, /proc/self/mountinfo).
void SetMountTableForTests(const QByteArray& path);

// Opens a file the system's settings name (a paper file) as OpenPlainFile
// does, when it is none of the system's own: refused with errno EACCES when
// its path lies in the system's trees (InSystemTree) and when the file opened
// lies on a kernel file system, so a path changed between the check and the
// open, or a kernel tree mounted elsewhere, reaches none either.
int OpenOutsideSystemTrees(const QString& path, struct stat& st);

// For tests: called with the path between OpenOutsideSystemTrees's check of
// the path and its open (none when empty), where another program may change
// what the path leads to.
void SetBetweenCheckAndOpenForTests(std::function<void(const QString&)> hook);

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
