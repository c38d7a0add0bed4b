#include "pricapture/PriReportFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace kv::pri {

namespace {
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
} // namespace

bool IsProtectedPath(const QString& path, const QStringList& protectedPaths)
{
    const QString target = resolved(path);
    for (const QString& p : protectedPaths)
        if (resolved(p) == target)
            return true;
    return false;
}

int SaveReportFile(const QString& path, const std::function<int(QIODevice&)>& write)
{
    if (QFileInfo(path).isDir())
        return EISDIR;
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return errno != 0 ? errno : EIO;
    if (const int e = write(file)) {
        file.cancelWriting();
        file.commit(); // removes the temporary file; the target is untouched
        return e;
    }
    errno = 0;
    if (!file.commit())
        return errno != 0 ? errno : EIO;
    return 0;
}

QString FileWriteErrorText(int code, const QString& path)
{
    return "File Write Error - [" + QString::number(code) + "] while saving file:\r\n[" + path + "]";
}

QString ProtectedPathText(const QString& path)
{
    return "A captured data file cannot be overwritten:\r\n[" + path + "]";
}

} // namespace kv::pri
