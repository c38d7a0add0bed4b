#pragma once
// Writing a report file safely: the whole file is written beside the target
// and replaces it only when every write succeeded, so a failure leaves an
// existing file as it was and no partial file behind. Paths that must never
// be overwritten (the capture files being viewed and their recordings) are
// refused before anything is opened.

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv::pri {

// True when the path names one of the protected files (compared after
// resolving ".", "..", and symbolic links of existing files).
bool IsProtectedPath(const QString& path, const QStringList& protectedPaths);

// Writes the file through `write` (which returns 0 or an errno value).
// Returns 0, or the errno of the call that failed: EISDIR for a directory,
// the open's errno for a missing directory or a refused one, the write's or
// the commit's otherwise.
int SaveReportFile(const QString& path, const std::function<int(QIODevice&)>& write);

// "File Write Error - [code] while saving file:" CR LF "[path]".
QString FileWriteErrorText(int code, const QString& path);
// The refusal of a protected path.
QString ProtectedPathText(const QString& path);
// The title of these messages and of the capture files' other warnings.
inline const QString SystemWarningTitle = "Kelvara II - System Warning";

} // namespace kv::pri
