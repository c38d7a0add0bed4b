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
// Reads the file through bounded reads. Its kind is checked before anything
// is read, and it is opened without blocking, so a FIFO or a device is
// refused (Invalid) at once. Of a binary file at most `recordBytes` octets
// after the site line are read (all when negative): records past what can be
// listed are never touched. A file that shrinks while it is read gives what
// was there.
PriCaptureFile ReadCaptureFile(const QString& path, qsizetype recordBytes = -1);

// Walks a text-variant listing: lines end at CR LF (a CR LF that ends the
// listing closes the last line and does not start an empty one). First the
// condensed lines, up to the first line that begins with "FRAME:"; then the
// expanded section, one block per "FRAME:" line up to the next one. Every
// step returns views into the listing; nothing is copied.
class TextListingCursor {
public:
    explicit TextListingCursor(QByteArrayView listing) : text_(listing) {}

    // The next condensed line, without its CR LF; false at the first "FRAME:"
    // line or at the end of the listing.
    bool nextCondensedLine(QByteArrayView& line);
    // Passes over condensed lines, looking at no more than about `budget`
    // octets; true once the cursor stands at the first "FRAME:" line or at
    // the end.
    bool skipCondensedLines(qsizetype budget);
    // The next "FRAME:" block: its lines with their CR LF. The block that ends
    // the listing may lack the CR LF of its last line (`complete` false).
    bool nextBlock(QByteArrayView& block, bool& complete);

    qsizetype position() const { return pos_; }

private:
    bool atFrameLine() const;
    QByteArrayView text_;
    qsizetype pos_ = 0;
};

// The text variant split into frames: the condensed lines, then one expanded
// text per "FRAME:" block (its lines each followed by CR LF). Block k belongs
// to condensed line k.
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
