#pragma once
// Where a downloaded file goes while it arrives. The file is gathered in a
// temporary file of its own in the download directory and only replaces the
// target once it is whole; a failed, cancelled or interrupted download
// removes the temporary file and leaves any old copy of the target as it was.

#include "core/ReplacingFile.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace kv {

class DownloadSink {
public:
    virtual ~DownloadSink() = default;
    // Makes the temporary file for the target name in the directory.
    virtual bool begin(const QString& directory, const QString& name) = 0;
    // Appends the bytes; false when they could not all be written.
    virtual bool write(const QByteArray& bytes) = 0;
    // Flushes to the disk and puts the file in place of the target; then gives
    // it the modification time when one is valid.
    virtual bool commit(const QDateTime& modified) = 0;
    // Removes the temporary file (nothing when none is open).
    virtual void discard() = 0;
    // The temporary file's path and the target's, for the messages.
    virtual QString temporaryPath() const = 0;
    virtual QString targetPath() const = 0;
    virtual std::int64_t bytesWritten() const = 0;
    // The errno of the step that failed last, 0 when the system named none.
    virtual int error() const { return 0; }
};

// The sink of the program: a ReplacingFile under the download rule (a
// temporary file created exclusively beside the target, flushed and synced,
// then renamed over the name, never through a symbolic link).
class TemporaryFileSink : public DownloadSink {
public:
    bool begin(const QString& directory, const QString& name) override;
    bool write(const QByteArray& bytes) override;
    bool commit(const QDateTime& modified) override;
    void discard() override;
    QString temporaryPath() const override { return file_.temporaryPath(); }
    QString targetPath() const override { return file_.targetPath(); }
    std::int64_t bytesWritten() const override { return file_.bytesWritten(); }
    int error() const override { return file_.error(); }

private:
    ReplacingFile file_{ReplaceRule::Download};
};

} // namespace kv
