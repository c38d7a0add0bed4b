#pragma once
// A captured-signaling file ("KVB_nnnn.DAT") as the unit writes it on its
// flash drive: the site name and the framing text, each a line ended by CR
// LF, then records of a fixed size (a signed little-endian time in
// milliseconds since the capture start, then the packed nibbles of every
// channel, network side first). Records of time 0 at the end are padding.
//
// The file stays open while it is shown and is read record by record by
// seek, never whole; nothing outside the file is read, and a file that
// shrinks while shown gives no records rather than a fault. The capture start
// is the file's modification time.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

class SignalingCaptureFile {
public:
    enum class Kind { TwoBitT1 = 0, FourBitT1 = 1, E1 = 2 };

    // Longest header line read.
    static constexpr int HeaderLineLimit = 256;
    // Zero-time records stepped over from the end at most.
    static constexpr int PaddingSearchLimit = 288;

    // Opens and reads the headers; false when the file cannot be opened,
    // lacks a header line or holds no whole record (then nothing is held).
    bool open(const QString& path);
    void close();
    bool isOpen() const { return file_.isOpen(); }

    QString siteName() const { return siteName_; }
    QByteArray framing() const { return framing_; }
    Kind kind() const { return kind_; }
    int recordSize() const { return kind_ == Kind::E1 ? 36 : 28; }
    int channels() const { return kind_ == Kind::E1 ? 30 : 24; }
    bool fourBit() const { return kind_ != Kind::TwoBitT1; }
    QDateTime fileTime() const { return fileTime_; }
    qint64 firstRecordOffset() const { return first_; }
    // Records of the capture (0 when the file holds only padding).
    qint64 recordCount() const { return count_; }

    struct Record {
        std::int32_t time = 0;  // milliseconds since the capture start
        QByteArray nibbles;     // 24 or 32 bytes, nibble 1 the high half of byte 0
    };
    // Record k (from 0) read from the file; empty past the end or when the
    // read fails.
    std::optional<Record> record(qint64 k);
    // The whole record as upper-case hexadecimal (time bytes first).
    std::optional<QByteArray> recordHex(qint64 k);

    // Nibble n (from 1) of a record's nibble bytes; 0 past them.
    static int nibble(const QByteArray& nibbles, int n);
    // The network or site nibble of channel c (from 1).
    int channelNibble(const Record& r, int channel, bool site) const;

    // "<path> is not a KV II captured signaling file or it is corrupt."
    static QString notASignalingFileText(const QString& path);

private:
    std::optional<QByteArray> readAt(qint64 offset, int size);
    std::optional<std::int32_t> timeAt(qint64 index);
    std::optional<QByteArray> headerLine(qint64& offset);

    QFile file_;
    QString siteName_;
    QByteArray framing_;
    Kind kind_ = Kind::FourBitT1;
    QDateTime fileTime_;
    qint64 first_ = 0;
    qint64 count_ = 0;
};

// The row of record `r` for channel c: time of day on the 12-hour clock
// ("hh:mm:ss.mmm", hour 01 to 12), "     * " for the marked record or seven
// blanks, the network bits, seven blanks, the site bits.
QString CapturedSignalingRow(const SignalingCaptureFile& file, const SignalingCaptureFile::Record& r, int channel,
                             bool marked);
// The date of a record in the system's short form, a blank and "AM" or "PM".
QString CapturedSignalingDate(const QDateTime& fileTime, std::int32_t time);

// The scroll bar of the viewer for last record index L: no bar for L of 10 or
// less; positions 0 to L - 9 with step 1, or 65,536 positions and a step of
// (L - 9) / 65,536 + 0.5 rounded half to even.
struct ViewerScroll {
    bool shown = false;
    int maximum = 0;
    qint64 step = 1;
};
ViewerScroll ViewerScrollFor(qint64 lastIndex);
// The top index of a bar position, kept within 0 .. L - 9.
qint64 ViewerTopIndex(const ViewerScroll& s, int position, qint64 lastIndex);

// The channel mask of the multi-channel capture (16 upper-case hexadecimal
// digits: network bytes 1-4, site bytes 5-8; bit 0 the lowest channel of the
// byte; byte 4 carries channels 25-30 on E1 only, "00" on T1).
QByteArray BuildChannelMask(const bool network[30], const bool site[30], bool e1);
// The boxes a held mask ticks (never unticks); false when the mask is not
// 16 hexadecimal digits (nothing ticked).
bool ApplyChannelMask(const QByteArray& mask, bool e1, bool network[30], bool site[30]);

} // namespace kv
