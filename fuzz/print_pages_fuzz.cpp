// libFuzzer target over the printed reports' page writers with arbitrary reply
// lines: the results page, the history list count, the PRI pieces and the
// captured-signaling listing. No crash, and no written line holds a line
// break or another control character.
//
// The writers' own source is compiled into this target so that libFuzzer sees
// its coverage.

#include "results/ReportPages.cpp"
#include "results/ReportSink.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int type = 1 + data[0] % 10;
    const bool paged = data[0] & 0x80;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    kv::RecordingSink sink(paged);
    kv::ReportWriter out(sink, type, kv::ReportText(input.left(30)), QDateTime());

    kv::ReplyLineArray lines;
    const QList<QByteArray> parts = input.split('\n');
    for (int i = 0; i < 24 && i < parts.size(); ++i)
        lines[i] = parts[i];
    kv::WriteResultsPage(out, lines, data[0] & 0x40);
    (void)kv::CountListedPeriods(input);
    QByteArray buffer = input;
    kv::WritePriPieces(out, buffer, [](const QString&) {});
    kv::SignalingCapture capture;
    capture.start = (data[0] & 0x20) ? QDateTime(QDate(2011, 3, 15), QTime(23, 59, 59)) : QDateTime();
    capture.framing = (data[0] & 0x10) ? "  SF" : "ESF";
    capture.events = parts;
    kv::WriteCapturedSignaling(out, capture);
    for (const QString& l : sink.allLines())
        for (QChar c : l)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                std::abort();
    return 0;
}
