/*
 * Checks a report path against the protected files and builds the two warning texts. Both sides of
 * each comparison go through resolved(), so two spellings of one file match.
 */
#include "pricapture/PriReportFile.h"

#include <QFileInfo>

namespace kv::pri {

namespace {
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A missing file has no canonical path, so its absolute path is used instead, with "." and
    // ".." resolved but no links followed.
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

QString FileWriteErrorText(int code, const QString& path)
{
    return "File Write Error - [" + QString::number(code) + "] while saving file:\r\n[" + path + "]\r\n"
           + qt_error_string(code);
}

QString ProtectedPathText(const QString& path)
{
    return "A captured data file cannot be overwritten:\r\n[" + path + "]";
}

} // namespace kv::pri
