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

// One capture file read whole. The record data of the binary variant are a
// view into the file's own bytes, so the file is held once.
class PriCaptureFile {
public:
    CaptureVariant variant = CaptureVariant::Invalid;
    // Binary variant: the text before CR LF with blanks trimmed at both ends.
    // Text variant: that text unchanged.
    QByteArray siteLine;

    // The capture bytes (binary variant): every octet after the site line's
    // CR LF, position 0 being the first record's length octet.
    QByteArrayView recordData() const;

    // Text variant: the text after the site line, split at CR LF. A CR LF that
    // ends the file closes the last line; it does not start an empty one.
    QList<QByteArray> textLines() const;

    QByteArray bytes;       // the whole file
    qsizetype dataStart = 0; // offset of the first octet after the site line
};

// Splits the file's content by the site-line rule and the variant test.
PriCaptureFile ParseCaptureFile(QByteArray bytes);
// Reads the file whole in one read, closes it, and parses it. A file that
// cannot be opened or read comes back as Invalid.
PriCaptureFile ReadCaptureFile(const QString& path);

// The text variant split into frames: the condensed lines before the first
// "FRAME:" line, then one expanded text per "FRAME:" block (its lines each
// followed by CR LF). Block k belongs to condensed line k.
struct TextListing {
    QList<QByteArray> condensedLines;
    QList<QByteArray> expandedTexts;
};
TextListing SplitTextListing(const QList<QByteArray>& lines);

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
