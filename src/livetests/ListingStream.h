#pragma once
// ListingStream: takes the complete lines of a listing ("view", "vexp") out of
// the reply buffer as its pieces arrive. The stream keeps an offset into the
// buffer instead of cutting each line off its front, and remembers how far it
// has looked for the end of an unfinished line, so taking a listing stays
// linear in its size however it is cut into pieces.

#include <QByteArray>
#include <QList>

namespace kv {

class ListingStream {
public:
    enum class Kind {
        Listing,      // "view": ends when what is left is exactly ">"
        ExpandedText, // "vexp": ends when what is left ends with ">"
    };

    struct Piece {
        QList<QByteArray> lines; // complete lines, empty ones left out
        bool ended = false;      // only the prompt (or the text's end) is left
    };

    explicit ListingStream(Kind kind = Kind::Listing) : kind_(kind) {}

    // Takes the complete lines that the buffer holds past the lines already
    // taken. An incomplete last line stays for the next piece. The buffer may
    // be compacted (lines already taken dropped from its front); the caller
    // only appends to it between calls.
    Piece take(QByteArray& buffer);

    // For a new listing over an emptied buffer.
    void reset() { offset_ = scanned_ = 0; }

    // What is left in the buffer after the lines taken so far.
    QByteArray rest(const QByteArray& buffer) const { return buffer.mid(offset_); }

private:
    Kind kind_;
    qsizetype offset_ = 0;  // first byte not yet taken
    qsizetype scanned_ = 0; // no CR LF starts before this point past offset_
};

} // namespace kv
