/*
 * Forwards each sink step to the ReplacingFile, joining the directory and name with a slash to
 * form the target path.
 */
#include "remotefiles/DownloadSink.h"

namespace kv {

bool TemporaryFileSink::begin(const QString& directory, const QString& name)
{
    return file_.begin(directory + '/' + name);
}

bool TemporaryFileSink::write(const QByteArray& bytes)
{
    return file_.write(bytes);
}

bool TemporaryFileSink::commit(const QDateTime& modified)
{
    return file_.commit(modified);
}

void TemporaryFileSink::discard()
{
    file_.discard();
}

} // namespace kv
