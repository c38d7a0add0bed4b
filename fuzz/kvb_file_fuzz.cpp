// libFuzzer target over the captured-signaling file reader: any bytes as a
// "KVB_" file open or are refused, every record the reader offers reads
// within the file, and the rows of every channel build.
//
// The reader's source is compiled into this target so that libFuzzer sees its
// coverage.

#include "livetests/SignalingCaptureFile.cpp"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + "/KVB_FUZZ.DAT";
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    kv::SignalingCaptureFile file;
    if (!file.open(path))
        return 0;
    if (file.firstRecordOffset() + file.recordCount() * file.recordSize() > qint64(size))
        std::abort();
    for (qint64 k = 0; k < std::min<qint64>(file.recordCount(), 64); ++k) {
        const auto r = file.record(k);
        if (!r || r->nibbles.size() != file.recordSize() - 4)
            std::abort();
        for (int c = 1; c <= file.channels(); ++c)
            if (kv::CapturedSignalingRow(file, *r, c, k == 0).isEmpty())
                std::abort();
    }
    if (file.record(file.recordCount()) || file.record(-1))
        std::abort();
    return 0;
}
