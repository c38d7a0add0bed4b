#pragma once
// The one way the program replaces a file whole: the bytes are gathered in a
// temporary file of its own beside the target (created exclusively, never
// through a symbolic link), flushed, synced and closed, then renamed over the
// target with POSIX rename(). A failed or dropped file leaves the target as
// it was and no temporary file behind; every step that fails keeps the
// system's reason (errno).
//
// The temporary file is "." + name + ".XXXXXX.part"; when that would be longer
// than the folder allows a name to be, the name in it is shortened, so any
// name the folder takes can be written.
//
// Two rules for the target:
// - a file the user chose (reports, saved texts, printed files, PDF files):
//   a symbolic link at the name is followed and the file it names replaced;
//   an existing file the user may not write is refused and kept, a superuser
//   included when the file has no write permission for anybody (EACCES); a
//   folder (EISDIR) or other file that is not a regular one (EINVAL) is
//   refused; a replaced file keeps its permissions, a new one gets those the
//   umask gives;
// - a download: the name is replaced whatever it is, a symbolic link itself
//   and never the file it points to; the file gets the permissions the umask
//   gives and, when asked, the modification time; each piece goes to the
//   disk as it comes, so a failure is told at the piece it struck.
//
// One thread at a time: the object may be made on one thread and used on
// another.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>

namespace kv {

enum class ReplaceRule { ChosenFile, Download };

class ReplacingFile {
public:
    explicit ReplacingFile(ReplaceRule rule);
    ~ReplacingFile(); // drops a file not yet in place
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Checks the target by the rule and makes the temporary file in its
    // folder. False when the target is refused or the file cannot be made.
    bool begin(const QString& targetPath);
    // Appends the bytes; false when they could not all be written.
    bool write(QByteArrayView bytes);
    // Writes what is held, gives the file its permissions and, when valid,
    // the modification time; syncs and closes it and puts it in place. On a
    // failure the temporary file goes at once. A stop set from another
    // thread is seen before the sync and before the file is put in place:
    // the file is then dropped (ECANCELED).
    bool commit(const QDateTime& modified = QDateTime(), const std::atomic<bool>* stop = nullptr);
    // Removes the temporary file (nothing when none is open).
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    // The errno of the step that failed (EIO when the system named none).
    int error() const { return error_; }
    // The system's text of error().
    QString errorText() const;
    QString temporaryPath() const { return temporaryPath_; }
    // The target as asked for.
    QString targetPath() const { return targetPath_; }
    std::int64_t bytesWritten() const { return written_; }

private:
    bool fail(int systemError);
    bool writeOut(const char* data, qsizetype size);
    bool flushHeld();
    bool putInPlace(const QDateTime& modified, const std::atomic<bool>* stop);
    void closeFile();

    ReplaceRule rule_;
    int fd_ = -1;
    QByteArray held_;
    QString temporaryPath_;
    QString targetPath_;
    QString replacedPath_; // the file renamed over: the target, or what its links name
    unsigned mode_ = 0;
    std::int64_t written_ = 0;
    int error_ = 0;
};

// The name of the temporary file for a target named `name` in a folder whose
// names may be `nameMax` octets long: "." + name + "." + tag + ".part", the
// name shortened by whole characters when the whole would be longer.
QString TemporaryFileName(const QString& name, const QString& tag, int nameMax);

} // namespace kv
