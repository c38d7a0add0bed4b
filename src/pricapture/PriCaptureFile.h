#pragma once
// PRI capture files ("KVA_nnnn.DAT") as the unit writes them: a site line
// ended by CR LF, then either binary capture records or a text listing of
// condensed lines and "FRAME:" blocks. Also the name of the companion audio
// recording and the walk over the binary records.
//
// Texts stay as single-octet characters (Windows-1252) from end to end;
// DecodeAnsiText turns them into a QString for display.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kv::pri {

enum class CaptureVariant {
    Invalid, // the site-line rule fails, or the file cannot be read
    Binary,  // capture records follow the site line
    Text,    // a listing of condensed lines and "FRAME:" blocks follows
};

// One capture file, read into memory: a file that changes or goes away while
// it is being listed cannot disturb what was read.
class PriCaptureFile {
public:
    CaptureVariant variant = CaptureVariant::Invalid;
    // Binary variant: the text before CR LF with blanks trimmed at both ends.
    // Text variant: that text unchanged.
    QByteArray siteLine;

    // The capture bytes (binary variant): every octet after the site line's
    // CR LF that was read, position 0 being the first record's length octet.
    QByteArrayView recordData() const;

    // Text variant: the listing, every octet after the site line's CR LF.
    QByteArrayView listingText() const;

    QByteArray bytes;        // the file's octets as read
    qsizetype dataStart = 0; // offset of the first octet after the site line
    // Why the file could not be read (no right to read it, a read failed, a
    // drive gone); empty when it was read or when it is simply not a capture
    // file (no file of that name, not a plain file, no site line).
    QString readError;
};

// Splits the file's content by the site-line rule and the variant test.
PriCaptureFile ParseCaptureFile(QByteArray bytes);

class TextListingReader;

// Reads the file through bounded reads. Its kind is checked before anything
// is read, and it is opened without blocking, so a FIFO or a device is
// refused (Invalid) at once. Of a binary file at most `recordBytes` octets
// after the site line are read (all when negative): records past what can be
// listed are never touched. A file that shrinks while it is read gives what
// was there.
//
// With `listing` given, of a text-variant file only the site line is read:
// `listing` then reads the listing from the open file, piece by piece, and
// `bytes` holds no more than the first octets of the file.
PriCaptureFile ReadCaptureFile(const QString& path, qsizetype recordBytes = -1,
                               std::unique_ptr<TextListingReader>* listing = nullptr);

// Reads a text-variant listing a piece at a time, never holding more than a
// line or a block and a buffer: lines end at CR LF (a CR LF that ends the
// listing closes the last line and does not start an empty one). First the
// condensed lines, up to the first line that begins with "FRAME:"; then the
// expanded section, one block per "FRAME:" line up to the next one.
//
// A line longer than kMaxLineLength, or a block longer than kMaxBlockLength,
// is not a frame: the listing ends there (an expanded text of the longest
// record is a few thousand octets).
class TextListingReader {
public:
    static constexpr qsizetype kMaxLineLength = 4096;
    static constexpr qsizetype kMaxBlockLength = 16384;

    // Fills `out` with up to `want` octets: the number given, 0 at the end,
    // -1 when a read failed.
    using Source = std::function<qsizetype(char* out, qsizetype want)>;
    // `start` holds the first octets of the listing, already read.
    explicit TextListingReader(Source source, QByteArray start = {});
    // A listing held in memory.
    explicit TextListingReader(QByteArrayView listing);

    enum class Step {
        Item,       // a line or a block was given
        SectionEnd, // the condensed lines end at a "FRAME:" line
        End,        // the listing ends
        NotAFrame,  // a line or block too long: nothing after it is read
        ReadError,
    };
    // The next condensed line without its CR LF, valid until the next call.
    Step nextCondensedLine(QByteArrayView& line);
    // Passes over condensed lines, reading no more than about `budget`
    // octets; true once the reader stands at the first "FRAME:" line or at
    // the end (or a read failed: see failed()).
    bool skipCondensedLines(qsizetype budget);
    // The next "FRAME:" block: its lines, each followed by CR LF.
    Step nextBlock(QByteArray& block);

    bool failed() const { return failed_; }
    // The error of the read that failed.
    int error() const { return error_; }
    // Octets taken from the source so far.
    qint64 octetsRead() const { return read_; }

private:
    enum class Line { Ok, End, TooLong, Error };
    Line nextLine(QByteArrayView& line);
    bool fill();
    bool atFrameLine();

    Source source_;
    QByteArray buffer_;
    qsizetype pos_ = 0;       // next octet of the listing in buffer_
    qsizetype lineStart_ = 0; // where the line last given began
    bool end_ = false;        // the source has nothing more
    bool failed_ = false;
    int error_ = 0;
    bool skipping_ = false;   // pos_ may stand inside a line being passed over
    qint64 read_ = 0;
};

// The text variant split into frames: the condensed lines, then one expanded
// text per "FRAME:" block (its lines each followed by CR LF). Block k belongs
// to condensed line k. A line or block that is not a frame ends the listing.
struct TextListing {
    QList<QByteArray> condensedLines;
    QList<QByteArray> expandedTexts;
};
TextListing SplitTextListing(QByteArrayView listing);

// The companion audio path: a path that ends in a twelve-character name
// "KVA_" + four characters + ".DAT" (exact case) gets ".AU" in place of
// ".DAT"; any other path has none.
std::optional<QString> CompanionAudioPath(const QString& capturePath);

// Record walk. A record begins at `offset` when the data hold at least three
// octets, the offset lies inside them and its length octet is not 0; the next
// record begins at offset + that length. The last record may run past the end
// of the data; the decoder reads only what is there.
inline bool CaptureRecordAt(QByteArrayView data, qsizetype offset)
{
    return data.size() >= 3 && offset >= 0 && offset < data.size() && data[offset] != '\0';
}
inline qsizetype NextCaptureRecord(QByteArrayView data, qsizetype offset)
{
    return offset + static_cast<quint8>(data[offset]);
}
qsizetype CountCaptureRecords(QByteArrayView data);

// Windows-1252 text (site lines, frame texts) as a QString for display.
QString DecodeAnsiText(QByteArrayView text);

} // namespace kv::pri
