#pragma once
// The condensed lines and expanded texts of a run of frames, held compactly:
// the characters sit in large blocks and each frame keeps only its place, so
// a capture of a million frames costs little more than its text. Frames are
// added one by one (a binary record decoded in place, or the ready texts of a
// text-variant file), so a caller can stop and yield between any two.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kv::pri {

class PriFrameTexts {
public:
    void reserveFrames(qsizetype count) { frames_.reserve(static_cast<std::size_t>(count)); }

    // Decodes the binary record at position r of the capture bytes and adds
    // its two texts.
    void appendRecord(QByteArrayView data, qsizetype r);
    // Adds a frame's texts as they are.
    void append(QByteArrayView condensedLine, QByteArrayView expandedText);

    qsizetype size() const { return static_cast<qsizetype>(frames_.size()); }
    QByteArrayView condensedLine(qsizetype i) const;
    QByteArrayView expandedText(qsizetype i) const;

    // Characters of all texts together, and what the store holds in memory.
    qsizetype textBytes() const { return textBytes_; }
    qsizetype memoryBytes() const;

    void clear();

private:
    struct Slot {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t condensedLength;
        std::uint32_t expandedLength;
    };
    char* place(qsizetype length, Slot& slot);

    struct Block {
        struct Free {
            void operator()(char* p) const { std::free(p); }
        };
        std::unique_ptr<char, Free> data;
        qsizetype size = 0;
    };

    std::vector<Slot> frames_;
    std::vector<Block> blocks_;
    qsizetype used_ = 0; // characters used in the last block
    qsizetype textBytes_ = 0;
    QByteArray scratchCondensed_;
    QByteArray scratchExpanded_;
};

} // namespace kv::pri
