#pragma once
// A file that replaces its target only once it is whole: it is gathered in a
// temporary file of its own beside the target (created exclusively, never
// through a symbolic link), flushed and synced, then renamed over the target
// with POSIX rename(), which replaces a symbolic link at the target name
// rather than the file it points to. A failed or dropped file leaves the
// target as it was and no temporary file behind.
//
// One thread at a time: the object may be made on one thread and used on
// another.

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>

class QTemporaryFile;

namespace kv {

class ReplacingFile {
public:
    ReplacingFile();
    ~ReplacingFile(); // drops a file not yet in place
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Makes the temporary file "." + name + ".XXXXXX.part" in the target's
    // folder. False when it cannot be made. (A folder at the target name
    // fails at commit, as it cannot be replaced.)
    bool begin(const QString& targetPath);
    // Appends the bytes; false when they could not all be written.
    bool write(QByteArrayView bytes);
    // Flushes, gives the file the mode a new file gets under the process's
    // umask and, when valid, the modification time; syncs it and puts it in
    // place of the target.
    bool commit(const QDateTime& modified = QDateTime());
    // Removes the temporary file (nothing when none is open).
    void discard();

    // The errno of the last step that failed (EIO when the system named none).
    int error() const { return error_; }
    QString temporaryPath() const { return temporaryPath_; }
    QString targetPath() const { return targetPath_; }
    std::int64_t bytesWritten() const { return written_; }

private:
    bool fail(int systemError);

    std::unique_ptr<QTemporaryFile> file_;
    QString temporaryPath_;
    QString targetPath_;
    std::int64_t written_ = 0;
    int error_ = 0;
};

} // namespace kv
