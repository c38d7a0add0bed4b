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
        // A new file each time: truncating the last one and writing it again
        // makes the file system flush it on close (ext4 does so for a file
        // emptied and rewritten), some milliseconds an input.
        QFile::remove(path);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    kv::SignalingCaptureFile file;
    if (!file.open(path))
        return 0;
    if (file.firstRecordOffset() + file.recordCount() * file.recordSize() > qint64(size))
        std::abort();
    // Every channel's nibbles of the first records, and the rows of every
    // channel of the first and the last record read. (A row's time of day is
    // a local-time conversion, which rereads the zone file each time when TZ
    // is unset: a row for each channel of each record made a run of 64
    // records take tens of milliseconds under the sanitizers.)
    const qint64 checked = std::min<qint64>(file.recordCount(), 64);
    for (qint64 k = 0; k < checked; ++k) {
        const auto r = file.record(k);
        if (!r || r->nibbles.size() != file.recordSize() - 4)
            std::abort();
        for (int c = 1; c <= file.channels(); ++c)
            for (bool site : {false, true})
                if (file.channelNibble(*r, c, site) < 0 || file.channelNibble(*r, c, site) > 15)
                    std::abort();
        if (k == 0 || k == checked - 1)
            for (int c = 1; c <= file.channels(); ++c)
                if (kv::CapturedSignalingRow(file, *r, c, k == 0).size() != (file.fourBit() ? 34 : 33))
                    std::abort();
    }
    if (file.record(file.recordCount()) || file.record(-1))
        std::abort();
    return 0;
}
