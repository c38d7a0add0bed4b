#include "core/FileWrites.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <unistd.h>

namespace kv {

QString SaveFileErrorText(const QFileDevice& file, int systemError)
{
    // Qt's own text of a failed flush is "Unknown error"; errno names it.
    if (systemError != 0)
        return qt_error_string(systemError);
    const QString qt = file.errorString();
    return qt.isEmpty() ? QStringLiteral("The file could not be written.") : qt;
}

bool OpenSaveFile(QSaveFile& file, QString* why)
{
    if (!QFileInfo(file.fileName()).isDir() && file.open(QIODevice::WriteOnly))
        return true;
    if (why) {
        *why = file.errorString();
        if (why->isEmpty())
            *why = QStringLiteral("The file cannot be written.");
    }
    return false;
}

void DiscardSaveFile(QSaveFile& file)
{
    if (!file.isOpen())
        return;
    file.cancelWriting();
    file.commit(); // removes the temporary file
}

bool CommitSaveFile(QSaveFile& file, QString* why)
{
    auto fail = [&](int systemError) {
        if (why)
            *why = SaveFileErrorText(file, systemError);
        DiscardSaveFile(file);
        return false;
    };
    if (!file.isOpen())
        return fail(0);
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(errno);
    // Some file systems report a full disk only when the data is synced.
    if (file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL)
        return fail(errno);
    errno = 0;
    if (!file.commit() || file.error() != QFileDevice::NoError) {
        if (why)
            *why = SaveFileErrorText(file, errno);
        return false;
    }
    return true;
}

} // namespace kv
