#include "core/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool readAllFd(int fd, unsigned char* out, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    // The file must hold the key and nothing more.
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0;
}

bool writeAllFd(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}
} // namespace

QString SecretStore::defaultKeyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kelvara II/secret.key";
}

SecretStore::SecretStore() : keyFilePath_(defaultKeyFilePath()) {}

SecretStore::SecretStore(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

bool SecretStore::loadKey(QByteArray& key, bool create) const
{
    if (!sodiumReady() || keyFilePath_.isEmpty())
        return false;
    key.resize(crypto_secretbox_KEYBYTES);
    const QByteArray path = QFile::encodeName(keyFilePath_);
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && readAllFd(fd, reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()));
        ::close(fd);
        if (!ok)
            sodium_memzero(key.data(), size_t(key.size()));
        return ok;
    }
    if (!create || errno != ENOENT)
        return false;

    QDir().mkpath(QFileInfo(keyFilePath_).absolutePath());
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    randombytes_buf(key.data(), size_t(key.size()));
    const bool written = writeAllFd(fd, reinterpret_cast<const unsigned char*>(key.constData()),
                                    size_t(key.size()))
        && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.constData());
        sodium_memzero(key.data(), size_t(key.size()));
        return false;
    }
    return true;
}

QString SecretStore::protect(const QString& plain)
{
    if (plain.isEmpty())
        return {};
    QByteArray key;
    if (!loadKey(key, true))
        return {};
    const QByteArray message = plain.toUtf8();
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size()), out,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return QString::fromLatin1(sealed.toBase64());
}

QString SecretStore::unprotect(const QString& stored) const
{
    if (stored.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray& sealed = *decoded;
    if (size_t(sealed.size()) < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};
    QByteArray key;
    if (!loadKey(key, false))
        return {};
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    const size_t cipherLen = size_t(sealed.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray message(int(cipherLen - crypto_secretbox_MACBYTES), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              in + crypto_secretbox_NONCEBYTES, cipherLen, in,
                                              reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    if (rc != 0)
        return {};
    const QString text = QString::fromUtf8(message);
    sodium_memzero(message.data(), size_t(message.size()));
    return text;
}

} // namespace kv
