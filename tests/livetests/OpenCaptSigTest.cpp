// The captured-signaling viewer: the narrow layout and the Down arrow for 11
// records, the bar of 12 and of 100,000 records, marking and delta times, a
// channel change keeping the mark, the 2-bit headings, a file that is not a
// signaling file.

#include "livetests/SignalingCaptureGenerator.h"
#include "livetests/ui/OpenCaptSig.h"
#include "core/Twips.h"
#include "support/Fakes.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;
namespace gen = kv::sigtestgen;

namespace {

// Tests of the captured-signaling viewer, run on files built by the signaling capture generator.
// ViewerRig writes the bytes to KVB_0001.DAT in a temporary directory, builds a new OpenCaptSig
// over it with a RecordingUi that collects messages, and calls opened() before anything is
// inspected; each open replaces the previous window. The list shows ten rows starting at topIndex.
// The scroll bar appears from twelve records and is scaled by scrollStep for large files. Marking
// a row sets the reference for delta times, and a file holding only a site line is refused with a
// message.
struct ViewerRig : ::testing::Test {
    QTemporaryDir dir;
    kvtest::RecordingUi ui;
    std::unique_ptr<OpenCaptSig> window;

    void open(const QByteArray& bytes)
    {
        const QString path = dir.path() + "/KVB_0001.DAT";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        window = std::make_unique<OpenCaptSig>(path, ui, nullptr);
        window->opened();
    }
};

TEST_F(ViewerRig, ElevenRecordsNarrowAndPagedByTheDownArrow)
{
    open(gen::File("SITE 7", " ESF", gen::Events(11), 512));
    EXPECT_EQ(window->lblSiteName->text(), "SITE 7");
    // Eleven records need no bar, and the window takes its narrow 4800-twip width converted to
    // pixels. With ten rows shown, the eleventh is reached by pressing Down on row 9, which
    // scrolls the top to 1 while the current row stays 9.
    EXPECT_TRUE(window->VScroll1->isHidden());
    EXPECT_EQ(window->width(), twipsToPixels(4800));
    ASSERT_EQ(window->lstRslt->count(), 10);
    window->lstRslt->setCurrentRow(9);
    window->lstRslt->setFocus();
    QTest::keyClick(window->lstRslt, Qt::Key_Down);
    EXPECT_EQ(window->topIndex(), 1);
    EXPECT_EQ(window->lstRslt->currentRow(), 9);
    QTest::keyClick(window->lstRslt, Qt::Key_Down);
    EXPECT_EQ(window->topIndex(), 1) << "record 11 is the last";
}

TEST_F(ViewerRig, BarsOfTwelveAndOfOneHundredThousandRecords)
{
    open(gen::File("S", " ESF", gen::Events(12), 512));
    EXPECT_FALSE(window->VScroll1->isHidden());
    // Twelve records with ten rows shown allow tops 0, 1 and 2, hence a maximum of 2.
    EXPECT_EQ(window->VScroll1->maximum(), 2);
    open(gen::File("S", " ESF", gen::Events(100000, 1000, 10), 512));
    EXPECT_EQ(window->scrollStep(), 2);
    // 100,000 records exceed the bar's range, so the bar is scaled by scrollStep 2. The end of the
    // bar lands on top 99990, the last page of ten.
    EXPECT_EQ(window->VScroll1->maximum(), 65535);
    window->VScroll1->setValue(65535);
    EXPECT_EQ(window->topIndex(), 99990);
    EXPECT_EQ(window->lstRslt->count(), 10);
}

TEST_F(ViewerRig, MarkDeltaAndChannelChange)
{
    open(gen::File("S", "MFAS", gen::Events(20, 1000, 1000), 512));
    // With "MFAS" framing the channel box holds 30 channels.
    EXPECT_EQ(window->cbxChNum->count(), 30);
    window->lstRslt->setCurrentRow(2);
    // The marked row reads delta 0 and disables Mark. Three rows later the delta reads "+ 03.000"
    // and Mark is enabled again.
    window->markClicked();
    EXPECT_EQ(window->lblStatus->text(), "Delta Time: 0");
    EXPECT_FALSE(window->butMark->isEnabled());
    window->lstRslt->setCurrentRow(5);
    EXPECT_EQ(window->lblStatus->text(), "Delta Time: + 03.000");
    EXPECT_TRUE(window->butMark->isEnabled());
    // Index 11 is channel 12. The mark's asterisk stays on row 2, and row 0's columns 19 to 22
    // show that channel's nibble of record 0 as four binary digits.
    window->cbxChNum->setCurrentIndex(11);
    EXPECT_TRUE(window->lstRslt->item(2)->text().contains("     * ")) << "the mark stays";
    const auto r = window->file().record(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(window->lstRslt->item(0)->text().mid(19, 4),
              QString::number(window->file().channelNibble(*r, 12, false), 2).rightJustified(4, '0'));
}

// The site line is the unit's Windows-1252 text with control characters as
// "?"; a record before the file's time counts its seconds down with it.
TEST_F(ViewerRig, SiteNameAsTheUnitWroteItAndRecordsBeforeTheFileTime)
{
    QList<gen::Event> events(3);
    events[0].time = -1500;
    events[1].time = -1000;
    // The records sit 1.5 s and 1 s before and 1.5 s after the file time set below, so their rows
    // read 02.500, 03.000 and 05.500 against the file's 04 seconds.
    events[2].time = 1500;
    const QString path = dir.path() + "/KVB_0001.DAT";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(gen::File("Caf\xE9 \x80\x01X\x7F", " ESF", events, 0));
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // QFileDevice::setFileTime needs an open file. The time is set after the bytes are
        // written, so this is the time the viewer sees.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 4)), QFileDevice::FileModificationTime));
    }
    window = std::make_unique<OpenCaptSig>(path, ui, nullptr);
    window->opened();
    // In Windows-1252, 0xE9 and 0x80 become é and €, while 0x01 and 0x7F show as "?".
    EXPECT_EQ(window->lblSiteName->text(), QString::fromUtf8("Café €?X?"));
    ASSERT_EQ(window->lstRslt->count(), 3);
    const struct { int row; const char* time; } rows[] = {{0, "02:03:02.500"}, {1, "02:03:03.000"}, {2, "02:03:05.500"}};
    for (const auto& r : rows)
        EXPECT_TRUE(window->lstRslt->item(r.row)->text().startsWith(r.time)) << window->lstRslt->item(r.row)->text().toStdString();
}

TEST_F(ViewerRig, TwoBitHeadingsAndAFileThatIsNotOne)
{
    open(gen::File("S", "  SF", gen::Events(3), 512));
    // "  SF" framing gives the two-bit heading " AB ", and each signaling column is seven spaces
    // followed by " 00 ".
    EXPECT_EQ(window->lblNtwkABCD->text(), " AB ");
    EXPECT_EQ(window->lstRslt->item(0)->text().mid(12), QString(7, ' ') + " 00 " + QString(7, ' ') + " 00");
    // A file holding only a site line leaves the list empty and reports itself through the
    // RecordingUi's platform messages.
    open("SITE ONLY\r\n");
    EXPECT_EQ(window->lstRslt->count(), 0);
    ASSERT_FALSE(ui.platformMessages.isEmpty());
    EXPECT_TRUE(ui.platformMessages.last().endsWith("KVB_0001.DAT is not a KV II captured signaling file or it is corrupt."));
}

} // namespace
