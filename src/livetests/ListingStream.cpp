#include "livetests/ListingStream.h"

namespace kv {

ListingStream::Piece ListingStream::take(QByteArray& buffer)
{
    Piece piece;
    if (offset_ > buffer.size())
        reset(); // the buffer was emptied under the stream: start over
    qsizetype from = std::max(offset_, scanned_);
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n", from);
        if (end < 0) {
            // A CR at the very end may still get its LF in the next piece.
            scanned_ = std::max(offset_, buffer.size() - 1);
            break;
        }
        if (end > offset_)
            piece.lines.append(buffer.mid(offset_, end - offset_));
        offset_ = end + 2;
        from = offset_;
    }
    const qsizetype left = buffer.size() - offset_;
    if (left == 0) {
        buffer.clear();
        offset_ = scanned_ = 0;
    } else if (offset_ > left && offset_ >= 4096) {
        // Drop the lines already taken once they outweigh what is left, so
        // each byte is moved a bounded number of times.
        buffer.remove(0, offset_);
        scanned_ -= offset_;
        offset_ = 0;
    }
    if (kind_ == Kind::Listing)
        piece.ended = left == 1 && buffer.endsWith('>');
    else
        piece.ended = left > 0 && buffer.endsWith('>');
    return piece;
}

} // namespace kv
