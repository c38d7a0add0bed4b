#pragma once
// A file's whole contents for tests that compare files, or "<missing>" when
// it cannot be read, so a missing file never equals an empty one; and a file
// written whole.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kvtest {

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace kvtest
