/*
 * Seals and opens protected settings values with libsodium's secretbox under a single key kept in
 * a file, by default secret.key in the program data folder. Each protect of a non-empty value, and
 * each unprotect of a well-formed one, loads the key afresh through loadKey and zeroes that copy
 * once the call is done. Only protect may create or replace the key file, through writeNewKey.
 * loadKey clears error_ and notice_ on each call and leaves a reason for the user in one of them.
 * Separate helpers stop core dumps and zero secret buffers.
 */
#include "core/SecretStore.h"

#include "core/PlainFileReads.h"
#include "core/PrivateFolders.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
bool sodiumReady()
{
    // As a function-local static, sodium_init runs once, on the first call, and a failure stays
    // remembered for every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool readAllFd(int fd, unsigned char* out, size_t size)
{
    // The file must hold the key and nothing more.
    char extra;
    return ReadUpTo(fd, reinterpret_cast<char*>(out), qsizetype(size)) == qsizetype(size)
        && ReadUpTo(fd, &extra, 1) == 0;
}

bool writeAllFd(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    // A write interrupted by a signal is retried. A write that writes nothing counts as a failure,
    // so the loop cannot spin forever.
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
    return ProgramDataFolder() + "/secret.key";
}

SecretStore::SecretStore() : keyFilePath_(defaultKeyFilePath()) {}

SecretStore::SecretStore(QString keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

namespace {
QString keyFileText(const QString& path) { return "The key file " + QDir::toNativeSeparators(path); }
} // namespace

bool SecretStore::writeNewKey(QByteArray& key, bool replace) const
{
    // A new key goes to a temporary file beside the old one and takes its
    // place in one step, so a failure leaves the old file as it was.
    const QByteArray path = QFile::encodeName(keyFilePath_);
    // With replace, the key goes first to "<path>.new"; a stale copy of that file is removed first
    // because O_EXCL would refuse it. Without replace, the key file itself is made, and O_EXCL
    // keeps an existing file from being overwritten.
    const QByteArray temporary = replace ? path + ".new" : path;
    if (replace)
        ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = keyFileText(keyFilePath_) + " cannot be created: " + QString::fromLocal8Bit(std::strerror(errno))
            + ". Protected settings cannot be stored until its folder can be written.";
        return false;
    }
    // The key is drawn only once a file exists to hold it. The rename happens only after the write
    // and fsync succeed, and on any failure the buffer is zeroed.
    randombytes_buf(key.data(), size_t(key.size()));
    const bool written = writeAllFd(fd, reinterpret_cast<const unsigned char*>(key.constData()),
                                    size_t(key.size()))
        && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || (replace && ::rename(temporary.constData(), path.constData()) != 0)) {
        ::unlink(temporary.constData());
        sodium_memzero(key.data(), size_t(key.size()));
        error_ = keyFileText(keyFilePath_) + " cannot be written. Protected settings cannot be stored until it can.";
        return false;
    }
    return true;
}

bool SecretStore::loadKey(QByteArray& key, bool create) const
{
    error_.clear();
    notice_.clear();
    if (!sodiumReady() || keyFilePath_.isEmpty()) {
        error_ = "No key file can be used.";
        return false;
    }
    key.resize(crypto_secretbox_KEYBYTES);
    // Nobody else may replace the key: its folder is the user's alone.
    if (create)
        MakePrivateFolder(QFileInfo(keyFilePath_).absolutePath(), true);
    const QByteArray path = QFile::encodeName(keyFilePath_);
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, which is handled below. O_NONBLOCK keeps
    // the open from blocking on a FIFO at that name. fstat on the open descriptor means the checks
    // judge the very file that is read.
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st {};
        const bool statOk = ::fstat(fd, &st) == 0;
        const bool regular = statOk && S_ISREG(st.st_mode);
        const bool own = statOk && st.st_uid == ::geteuid();
        const bool ok = regular && own
            && readAllFd(fd, reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()));
        ::close(fd);
        if (ok)
            return true;
        sodium_memzero(key.data(), size_t(key.size()));
        if (!regular || !own) {
            error_ = keyFileText(keyFilePath_)
                + (!regular ? " is not a plain file" : " belongs to another user")
                + " and is left as it is. Remove it (as its owner) and enter the protected settings again.";
            return false;
        }
        // The user's own file, but not a key: empty, cut short or too long.
        const QString what = st.st_size == 0 ? QString("is empty")
                                             : QString("holds %1 bytes, not %2")
                                                   .arg(qlonglong(st.st_size))
                                                   .arg(crypto_secretbox_KEYBYTES);
        // Only protect replaces a key file of the wrong size. unprotect just reports it, so a read
        // never destroys the key its values were stored with.
        if (!create) {
            error_ = keyFileText(keyFilePath_) + " " + what
                + ": values stored with it cannot be read. Storing a protected value replaces it.";
            return false;
        }
        if (!writeNewKey(key, true))
            return false;
        // This is success with a notice: the caller gets the new key, plus a text saying that
        // older values are gone.
        notice_ = keyFileText(keyFilePath_) + " " + what
            + " and was replaced with a new key. Protected settings stored with the old key are lost: "
              "enter them again.";
        return true;
    }
    if (errno == ELOOP) {
        error_ = keyFileText(keyFilePath_)
            + " is a symbolic link and is left as it is. Remove it and enter the protected settings again.";
        return false;
    }
    if (errno != ENOENT) {
        error_ = keyFileText(keyFilePath_) + " cannot be read: " + QString::fromLocal8Bit(std::strerror(errno)) + ".";
        return false;
    }
    if (!create) {
        error_ = keyFileText(keyFilePath_) + " does not exist: nothing was stored with it.";
        return false;
    }
    // There is no key file yet, so it is created directly at its own name, with no temporary file.
    return writeNewKey(key, false);
}

QString SecretStore::protect(const QString& plain)
{
    // An empty value stays empty and needs no key, so no key file is made for it. Any other empty
    // result means loadKey failed, and error_ says why.
    if (plain.isEmpty())
        return {};
    QByteArray key;
    if (!loadKey(key, true))
        return {};
    QByteArray message = plain.toUtf8();
    // The sealed form is the random nonce followed by what crypto_secretbox_easy writes (the MAC,
    // then the encrypted bytes). It is NONCEBYTES + MACBYTES longer than the UTF-8 text and is
    // stored as base64.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size()), out,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    WipeSecret(message);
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
    // Data shorter than a nonce and a MAC cannot be a sealed value, so it is refused before the
    // key file is touched.
    if (size_t(sealed.size()) < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};
    QByteArray key;
    if (!loadKey(key, false))
        return {};
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // cipherLen counts the MAC and the encrypted bytes together; the plain text is cipherLen minus
    // the MAC.
    const size_t cipherLen = size_t(sealed.size()) - crypto_secretbox_NONCEBYTES;
    QByteArray message(int(cipherLen - crypto_secretbox_MACBYTES), '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                              in + crypto_secretbox_NONCEBYTES, cipherLen, in,
                                              reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // A non-zero result means the MAC did not match: a different key, or altered or cut data. An
    // empty string is returned then.
    if (rc != 0)
        return {};
    const QString text = QString::fromUtf8(message);
    WipeSecret(message);
    return text;
}

void DisableCoreDumps()
{
    // A core size limit of zero, both soft and hard, means a crash writes no core file.
    const struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // Nor can another process of the user's read its memory (ptrace,
    // /proc/<pid>/mem) while it holds passwords.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool WipeSecret(QByteArray& secret)
{
    // Zeroing a buffer shared with another copy would wipe that copy too, so only an unshared,
    // non-empty buffer is zeroed, and the result says whether it was. The variable is emptied
    // either way.
    const bool own = secret.isDetached() && !secret.isEmpty();
    if (own)
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret = QByteArray();
    return own;
}

bool WipeSecret(QString& secret)
{
    const bool own = secret.isDetached() && !secret.isEmpty();
    if (own)
        sodium_memzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret = QString();
    return own;
}

} // namespace kv
