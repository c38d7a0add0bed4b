#pragma once
// The report file's paths and messages: the paths that must never be
// overwritten (the capture files being viewed and their recordings), refused
// before anything is opened, and the write-error text.

#include <QString>
#include <QStringList>

namespace kv::pri {

// True when the path names one of the protected files (compared after
// resolving ".", "..", and symbolic links of existing files).
bool IsProtectedPath(const QString& path, const QStringList& protectedPaths);

// "File Write Error - [code] while saving file:" CR LF "[path]" CR LF and the
// system's text of the code ("Permission denied").
QString FileWriteErrorText(int code, const QString& path);
// The refusal of a protected path.
QString ProtectedPathText(const QString& path);
// The title of these messages and of the capture files' other warnings.
inline const QString SystemWarningTitle = "Kelvara II - System Warning";

} // namespace kv::pri
