/*
 * Keeps each frame's two texts, or a binary record's condensed line and raw octets, back to back
 * in a block arena, with one Slot per frame holding the start and both lengths. The top bit of the
 * second length marks raw octets. A record's expanded text is decoded on first request into a
 * second arena under a mutex, indexed by frame, so later calls return the same characters. Placed
 * bytes never move until clear(). append and appendRecord take no lock, so all frames must be
 * added before readers run on other threads.
 */
#include "pricapture/PriFrameTexts.h"

#include "pricapture/PriFrameDecoder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kv::pri {

namespace {
// Blocks start small, so a short capture stays small, and grow to 4 MB.
constexpr qsizetype kLargestBlock = 4 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
} // namespace

char* PriFrameTexts::Arena::place(qsizetype length)
{
    if (left_ < length) {
        // Blocks double from firstBlock_ up to 4 MB. The rest of the old block is abandoned. A
        // request larger than the block size gets a block of exactly its own length, so 5 MB gives
        // a 5 MB block that takes the plain malloc path.
        qsizetype size = blocks_.empty() ? firstBlock_ : std::min(2 * blocks_.back().size, kLargestBlock);
        size = std::max(size, length);
        Block block;
        // Only an exact 4 MB block is a multiple of the 2 MB alignment, which aligned_alloc
        // requires of its size.
        if (size == kLargestBlock) {
            // Large blocks on huge-page boundaries: filling them then costs a
            // few page faults instead of a thousand.
            block.data.reset(static_cast<char*>(std::aligned_alloc(kHugePage, static_cast<std::size_t>(size))));
#ifdef MADV_HUGEPAGE
            if (block.data)
                madvise(block.data.get(), static_cast<std::size_t>(size), MADV_HUGEPAGE);
#endif
        }
        // Taken when aligned allocation failed or was not tried.
        if (!block.data)
            block.data.reset(static_cast<char*>(std::malloc(static_cast<std::size_t>(size))));
        if (!block.data)
            throw std::bad_alloc();
        block.size = size;
        next_ = block.data.get();
        left_ = size;
        blocks_.push_back(std::move(block));
    }
    char* at = next_;
    next_ += length;
    left_ -= length;
    total_ += length;
    return at;
}

qsizetype PriFrameTexts::Arena::memoryBytes() const
{
    qsizetype bytes = 0;
    for (const Block& b : blocks_)
        bytes += b.size;
    return bytes;
}

void PriFrameTexts::Arena::clear()
{
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
    total_ = 0;
}

PriFrameTexts::PriFrameTexts() : decoded_(std::make_unique<Decoded>()) {}
PriFrameTexts::~PriFrameTexts() = default;

void PriFrameTexts::append(QByteArrayView condensedLine, QByteArrayView expandedText)
{
    Slot slot{};
    slot.condensedLength = static_cast<std::uint32_t>(condensedLine.size());
    // The top bit is kept clear so that a text's length is never read as kRecordOctets.
    slot.secondLength = static_cast<std::uint32_t>(expandedText.size()) & ~kRecordOctets;
    // Both parts share one placement, so a Slot needs only one pointer.
    char* at = arena_.place(condensedLine.size() + expandedText.size());
    slot.at = at;
    if (!condensedLine.isEmpty())
        std::memcpy(at, condensedLine.data(), static_cast<std::size_t>(condensedLine.size()));
    if (!expandedText.isEmpty())
        std::memcpy(at + condensedLine.size(), expandedText.data(), static_cast<std::size_t>(expandedText.size()));
    frames_.push_back(slot);
}

void PriFrameTexts::appendRecord(QByteArrayView data, qsizetype r)
{
    DecodeCondensedLine(data, r, scratchCondensed_);
    // The octets the decoder may read: from the length octet to the record's
    // end or the data's, whichever comes first.
    QByteArrayView octets;
    // The length octet L counts from r itself. With L = 40 and only 30 octets left in the data, 30
    // are kept. An r outside the data keeps none.
    if (r >= 0 && r < data.size())
        octets = data.sliced(r, std::min<qsizetype>(static_cast<quint8>(data[r]), data.size() - r));
    append(scratchCondensed_, octets);
    frames_.back().secondLength |= kRecordOctets;
}

QByteArrayView PriFrameTexts::condensedLine(qsizetype i) const
{
    const Slot& s = frames_[static_cast<std::size_t>(i)];
    return QByteArrayView(s.at, s.condensedLength);
}

QByteArrayView PriFrameTexts::expandedText(qsizetype i) const
{
    const Slot& s = frames_[static_cast<std::size_t>(i)];
    if (!(s.secondLength & kRecordOctets))
        return QByteArrayView(s.at + s.condensedLength, s.secondLength);
    Decoded& d = *decoded_;
    auto decodedText = [this, &d, i]() -> const char*& {
        // The index is grown lazily and only under the lock, because the returned reference is
        // used while the lock is held.
        if (d.texts.size() < frames_.size())
            d.texts.resize(frames_.size(), nullptr);
        return d.texts[static_cast<std::size_t>(i)];
    };
    auto view = [](const char* text) {
        std::uint32_t length = 0;
        std::memcpy(&length, text, sizeof length);
        return QByteArrayView(text + sizeof length, length);
    };
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (const char* text = decodedText())
            return view(text);
    }
    // Decoded outside the lock, so threads reading different frames decode
    // at once; the first text kept is the one every reader gets.
    thread_local QByteArray scratch;
    // The kept octets start at the length octet, so the record is at position 0.
    DecodeExpandedText(QByteArrayView(s.at + s.condensedLength, s.secondLength & ~kRecordOctets), 0, scratch);
    std::lock_guard<std::mutex> lock(d.mutex);
    const char*& text = decodedText();
    // Another thread may have stored this frame's text while this one decoded. Its text is kept
    // and this one is dropped.
    if (!text) {
        const auto length = static_cast<std::uint32_t>(scratch.size());
        // The 32-bit length prefix lets view() rebuild the text from the stored pointer alone.
        char* at = d.arena.place(static_cast<qsizetype>(sizeof length) + scratch.size());
        std::memcpy(at, &length, sizeof length);
        std::memcpy(at + sizeof length, scratch.constData(), length);
        text = at;
    }
    return view(text);
}

QByteArrayView PriFrameTexts::keyLines(qsizetype i, QByteArray& scratch) const
{
    const Slot& s = frames_[static_cast<std::size_t>(i)];
    const QByteArrayView second(s.at + s.condensedLength, s.secondLength & ~kRecordOctets);
    if (!(s.secondLength & kRecordOctets))
        return second;
    // Nothing is kept; the view lasts only until the caller's scratch changes.
    DecodeKeyLines(second, 0, scratch);
    return scratch;
}

qsizetype PriFrameTexts::textBytes() const
{
    // The decoded arena can grow under concurrent readers, so its count is read under the lock.
    std::lock_guard<std::mutex> lock(decoded_->mutex);
    return arena_.used() + decoded_->arena.used();
}

qsizetype PriFrameTexts::memoryBytes() const
{
    std::lock_guard<std::mutex> lock(decoded_->mutex);
    return static_cast<qsizetype>(frames_.capacity() * sizeof(Slot)) + arena_.memoryBytes()
        + decoded_->arena.memoryBytes()
        + static_cast<qsizetype>(decoded_->texts.capacity() * sizeof(const char*))
        + scratchCondensed_.capacity();
}

void PriFrameTexts::clear()
{
    frames_.clear();
    // shrink_to_fit releases the slot vector's memory. Clearing the arenas frees their blocks
    // through the Free deleter.
    frames_.shrink_to_fit();
    arena_.clear();
    std::lock_guard<std::mutex> lock(decoded_->mutex);
    decoded_->texts.clear();
    decoded_->texts.shrink_to_fit();
    decoded_->arena.clear();
}

} // namespace kv::pri
