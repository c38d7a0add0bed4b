#pragma once
// The pieces of the segmented download that need no engine: how a file is
// cut into segments ("fget") and a segment into blocks ("fupl"), the command
// texts, the strict reading of one block's hexadecimal text, and the texts of
// the download question with its time estimate.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

// One piece of a file or of a segment: where it starts, how many of its bytes
// belong to the file, and how many are asked for (rounded up for a short one).
struct TransferPiece {
    std::int64_t count = 1;   // pieces in all, at least 1
    std::int64_t offset = 0;  // start of this piece
    std::int64_t length = 0;  // bytes of the file in this piece
    std::int64_t request = 0; // bytes asked for
    std::int64_t lastLength = 0; // length of the last piece when shorter than the piece size, else 0
};

// Piece index of a whole of total bytes cut into pieces of pieceSize; a short
// piece of n bytes asks for n + round - (n AND mask): segments 512 and 255,
// blocks 256 and 127.
TransferPiece CutPiece(std::int64_t total, std::int64_t pieceSize, std::int64_t index, int round, int mask);
inline TransferPiece Segment(std::int64_t fileSize, std::int64_t segmentSize, std::int64_t index)
{
    return CutPiece(fileSize, segmentSize, index, 512, 255);
}
inline TransferPiece Block(std::int64_t segmentLength, std::int64_t blockSize, std::int64_t index)
{
    return CutPiece(segmentLength, blockSize, index, 256, 127);
}

// "fget OOOOOOOO LLLLLLLL NAME" and "fupl OOOO LLLL", upper-case hexadecimal
// with leading zeros, without the CR.
QByteArray FgetCommand(std::int64_t offset, std::int64_t request, const QByteArray& name);
QByteArray FuplCommand(std::int64_t offset, std::int64_t request);

// Every command of a whole file, in order, as the download sends them when
// nothing goes wrong.
QList<QByteArray> DownloadCommands(std::int64_t fileSize, std::int64_t segmentSize, std::int64_t blockSize,
                                   const QByteArray& name);

// A block reply read strictly: exactly 2 x request characters "0"-"9" and
// "A"-"F" then CR LF ">", bare prompts before it (a prompt the unit sent
// twice) and repeated prompts after it taken off. Gives the first length bytes,
// or nothing for any other text.
std::optional<QByteArray> DecodeBlock(const QByteArray& text, std::int64_t length, std::int64_t request);
// The reply text with leading bare prompts (CR LF ">") and repeated trailing
// prompts taken off.
QByteArray WithoutStrayPrompts(const QByteArray& text);

// "less than 5 Sec", "6 Sec", "1 Minute", "1.5 Min", "2 Hours", "2 Days"...
// for totalBytes at rate bytes per second.
QString DownloadEstimate(std::int64_t totalBytes, std::int64_t rate);
// The whole download question for the selection.
QString DownloadQuestion(int fileCount, const QByteArray& firstName, std::int64_t totalBytes, std::int64_t rate);

} // namespace kv
