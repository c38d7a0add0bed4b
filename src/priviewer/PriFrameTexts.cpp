#include "priviewer/PriFrameTexts.h"

#include "priviewer/PriFrameDecoder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kv::pri {

namespace {
// Blocks start small, so a short capture stays small, and grow to 4 MB.
constexpr qsizetype kFirstBlock = 64 * 1024;
constexpr qsizetype kLargestBlock = 4 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
} // namespace

char* PriFrameTexts::place(qsizetype length, Slot& slot)
{
    if (blocks_.empty() || blocks_.back().size - used_ < length) {
        qsizetype size = blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().size, kLargestBlock);
        size = std::max(size, length);
        Block block;
        if (size == kLargestBlock) {
            // Large blocks on huge-page boundaries: filling them then costs a
            // few page faults instead of a thousand.
            block.data.reset(static_cast<char*>(std::aligned_alloc(kHugePage, static_cast<std::size_t>(size))));
#ifdef MADV_HUGEPAGE
            if (block.data)
                madvise(block.data.get(), static_cast<std::size_t>(size), MADV_HUGEPAGE);
#endif
        }
        if (!block.data)
            block.data.reset(static_cast<char*>(std::malloc(static_cast<std::size_t>(size))));
        if (!block.data)
            throw std::bad_alloc();
        block.size = size;
        blocks_.push_back(std::move(block));
        used_ = 0;
    }
    slot.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    slot.offset = static_cast<std::uint32_t>(used_);
    char* at = blocks_.back().data.get() + used_;
    used_ += length;
    textBytes_ += length;
    return at;
}

void PriFrameTexts::append(QByteArrayView condensedLine, QByteArrayView expandedText)
{
    Slot slot{};
    slot.condensedLength = static_cast<std::uint32_t>(condensedLine.size());
    slot.expandedLength = static_cast<std::uint32_t>(expandedText.size());
    char* at = place(condensedLine.size() + expandedText.size(), slot);
    if (!condensedLine.isEmpty())
        std::memcpy(at, condensedLine.data(), static_cast<std::size_t>(condensedLine.size()));
    if (!expandedText.isEmpty())
        std::memcpy(at + condensedLine.size(), expandedText.data(), static_cast<std::size_t>(expandedText.size()));
    frames_.push_back(slot);
}

void PriFrameTexts::appendRecord(QByteArrayView data, qsizetype r)
{
    DecodeCaptureRecord(data, r, scratchCondensed_, scratchExpanded_);
    append(scratchCondensed_, scratchExpanded_);
}

QByteArrayView PriFrameTexts::condensedLine(qsizetype i) const
{
    const Slot& s = frames_[static_cast<std::size_t>(i)];
    return QByteArrayView(blocks_[s.block].data.get() + s.offset, s.condensedLength);
}

QByteArrayView PriFrameTexts::expandedText(qsizetype i) const
{
    const Slot& s = frames_[static_cast<std::size_t>(i)];
    return QByteArrayView(blocks_[s.block].data.get() + s.offset + s.condensedLength, s.expandedLength);
}

qsizetype PriFrameTexts::memoryBytes() const
{
    qsizetype bytes = static_cast<qsizetype>(frames_.capacity() * sizeof(Slot));
    for (const Block& b : blocks_)
        bytes += b.size;
    return bytes + scratchCondensed_.capacity() + scratchExpanded_.capacity();
}

void PriFrameTexts::clear()
{
    frames_.clear();
    frames_.shrink_to_fit();
    blocks_.clear();
    used_ = 0;
    textBytes_ = 0;
}

} // namespace kv::pri
