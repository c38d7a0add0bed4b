// Taking a listing out of the reply buffer piece by piece.

#include "livetests/ListingStream.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Feeds the pieces one after the other and gathers every line taken; returns
// whether the last piece ended the listing.
bool Feed(ListingStream& stream, QByteArray& buffer, const QList<QByteArray>& pieces, QList<QByteArray>& lines)
{
    bool ended = false;
    for (const QByteArray& piece : pieces) {
        EXPECT_FALSE(ended) << "lines after the end";
        buffer += piece;
        const ListingStream::Piece taken = stream.take(buffer);
        lines += taken.lines;
        ended = taken.ended;
    }
    return ended;
}

QByteArray Rows(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "frame " + QByteArray::number(i) + "\r\n";
    return text;
}

TEST(ListingStream, ListingsInPieces)
{
    struct Case {
        const char* name;
        QList<QByteArray> pieces;
        int rows;
    };
    const Case cases[] = {
        {"three rows in one piece", {Rows(3) + ">"}, 3},
        {"ten rows, prompt apart", {Rows(10), ">"}, 10},
        {"prompt only", {"\r\n>"}, 0},
        {"cut inside a line", {"frame 0\r\nfra", "me 1\r\n>"}, 2},
        {"cut between CR and LF", {"frame 0\r", "\nframe 1\r", "\n", ">"}, 2},
        {"empty lines left out", {"\r\nframe 0\r\n\r\nframe 1\r\n>"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListingStream stream;
        QByteArray buffer;
        QList<QByteArray> lines;
        EXPECT_TRUE(Feed(stream, buffer, c.pieces, lines));
        ASSERT_EQ(lines.size(), c.rows);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(lines[i], "frame " + QByteArray::number(i));
        EXPECT_EQ(stream.rest(buffer), ">");
    }
}

TEST(ListingStream, IncompleteLineWaitsAndNoEndBeforeThePrompt)
{
    ListingStream stream;
    QByteArray buffer = "frame 0\r\nframe 1 with a > in it";
    const auto first = stream.take(buffer);
    EXPECT_EQ(first.lines, QList<QByteArray>{"frame 0"});
    EXPECT_FALSE(first.ended);
    EXPECT_EQ(stream.rest(buffer), "frame 1 with a > in it");
    buffer += "\r\n";
    const auto second = stream.take(buffer);
    EXPECT_EQ(second.lines, QList<QByteArray>{"frame 1 with a > in it"});
    EXPECT_FALSE(second.ended);
}

TEST(ListingStream, ExpandedTextInThreePiecesEndsAtItsPrompt)
{
    ListingStream stream(ListingStream::Kind::ExpandedText);
    QByteArray buffer;
    QList<QByteArray> lines;
    EXPECT_TRUE(Feed(stream, buffer, {"Q.931 SETUP\r\n  Bearer", " capability: speech\r\n  Call ref", ": 42\r\n>"}, lines));
    EXPECT_EQ(lines, (QList<QByteArray>{"Q.931 SETUP", "  Bearer capability: speech", "  Call ref: 42"}));
}

TEST(ListingStream, ManySmallPiecesKeepEveryByte)
{
    // 50,000 lines with bytes 0x80..0xFF and NUL, a 4 KB line, cut into pieces
    // of varying size: the lines come out whole and the buffer stays bounded.
    QByteArray text;
    QList<QByteArray> expected;
    for (int i = 0; i < 50000; ++i) {
        QByteArray line = "row " + QByteArray::number(i);
        if (i % 97 == 0)
            line += QByteArray("\x80\xff\0x", 4);
        if (i == 1234)
            line += QByteArray(4096, 'w');
        expected.append(line);
        text += line + "\r\n";
    }
    text += ">";
    ListingStream stream;
    QByteArray buffer;
    QList<QByteArray> lines;
    bool ended = false;
    qsizetype largest = 0;
    for (qsizetype at = 0, step = 1; at < text.size(); at += step, step = step % 61 + 7) {
        buffer += text.mid(at, step);
        const auto piece = stream.take(buffer);
        lines += piece.lines;
        ended = piece.ended;
        largest = std::max(largest, buffer.size());
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(lines, expected);
    EXPECT_LT(largest, 3 * 8192);
}

} // namespace
