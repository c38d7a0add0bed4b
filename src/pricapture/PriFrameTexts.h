#pragma once
// The condensed lines and expanded texts of a run of frames, held compactly:
// the characters sit in large blocks and each frame keeps only its place, so
// a capture of a million frames costs little more than its text. Frames are
// added one by one (a binary record decoded in place, or the ready texts of a
// text-variant file), so a caller can stop and yield between any two.
//
// A binary record gives its condensed line at once and keeps its own octets;
// its expanded text is decoded the first time it is asked for (a row shown, a
// report, a filter's scan) and kept from then on. The readers may be called
// from any thread once the frames are all added: threads may decode expanded
// texts at once, the first text kept for a frame is the one all get, and a
// text given out stays where it is until clear() or the store's end.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace kv::pri {

class PriFrameTexts {
public:
    PriFrameTexts();
    ~PriFrameTexts();
    PriFrameTexts(const PriFrameTexts&) = delete;
    PriFrameTexts& operator=(const PriFrameTexts&) = delete;

    void reserveFrames(qsizetype count) { frames_.reserve(static_cast<std::size_t>(count)); }

    // Decodes the condensed line of the binary record at position r of the
    // capture bytes and keeps the record's octets for its expanded text.
    void appendRecord(QByteArrayView data, qsizetype r);
    // Adds a frame's texts as they are.
    void append(QByteArrayView condensedLine, QByteArrayView expandedText);

    qsizetype size() const { return static_cast<qsizetype>(frames_.size()); }
    QByteArrayView condensedLine(qsizetype i) const;
    QByteArrayView expandedText(qsizetype i) const;
    // The lines of a frame's expanded text that hold the content filters'
    // keys (DecodeKeyLines), decoded into `scratch` without keeping the
    // expanded text; a frame added with its texts gives its expanded text.
    QByteArrayView keyLines(qsizetype i, QByteArray& scratch) const;

    // Characters held (texts, and the octets of records whose expanded text
    // is still to be decoded), and what the store holds in memory.
    qsizetype textBytes() const;
    qsizetype memoryBytes() const;

    void clear();

private:
    // Characters in large blocks that never move.
    class Arena {
    public:
        explicit Arena(qsizetype firstBlock) : firstBlock_(firstBlock) {}
        char* place(qsizetype length);
        qsizetype memoryBytes() const;
        qsizetype used() const { return total_; }
        void clear();

    private:
        struct Block {
            struct Free {
                void operator()(char* p) const { std::free(p); }
            };
            std::unique_ptr<char, Free> data;
            qsizetype size = 0;
        };
        qsizetype firstBlock_;
        std::vector<Block> blocks_;
        char* next_ = nullptr;
        qsizetype left_ = 0;
        qsizetype total_ = 0;
    };
    struct Slot {
        const char* at;                 // condensed line, then the second part
        std::uint32_t condensedLength;
        std::uint32_t secondLength;     // expanded text, or record octets with kRecordOctets
    };
    static constexpr std::uint32_t kRecordOctets = 0x80000000u;

    // The expanded texts decoded so far, each a 32-bit length and its characters.
    struct Decoded {
        std::mutex mutex;
        std::vector<const char*> texts; // by frame; nullptr until decoded
        Arena arena{4 * 1024};
    };

    std::vector<Slot> frames_;
    Arena arena_{64 * 1024};
    std::unique_ptr<Decoded> decoded_;
    QByteArray scratchCondensed_;
};

} // namespace kv::pri
