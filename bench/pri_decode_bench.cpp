// Speed and memory of the PRI frame decoder, beside tshark on the same frames.
//
//   pri_decode_bench [frames] [--no-tshark]
//
// Generates the frames (default 1,000,000) as a capture file in memory and as
// a pcap (link type 177) in a temporary directory, then times:
//   - this decoder producing the condensed line of every frame,
//   - this decoder producing both texts of every frame into a frame store,
//   - "tshark -T fields" with the fields of a condensed line,
//   - "tshark -V", the full decode of every frame,
// and reports frames per second, the ratios and the memory the texts take.

#include "../tests/pricapture/PriCaptureGenerator.h"
#include "BenchSupport.h"
#include "pricapture/PriCaptureFile.h"
#include "pricapture/PriFrameDecoder.h"
#include "pricapture/PriFrameTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace kv::pri;
using kv::bench::residentKiB;

namespace {

double runTshark(const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start("tshark", args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int frameCount = 1000000;
    bool withTshark = true;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--no-tshark")
            withTshark = false;
        else
            frameCount = QByteArray(argv[i]).toInt();
    }
    if (withTshark && QStandardPaths::findExecutable("tshark").isEmpty()) {
        std::printf("tshark is not on the PATH: timing this decoder only\n");
        withTshark = false;
    }

    std::printf("generating %d frames...\n", frameCount);
    QTemporaryDir dir;
    const QString pcapPath = dir.filePath("frames.pcap");
    QByteArray captureBytes;
    {
        const std::vector<testgen::Frame> frames = testgen::Generate(1, frameCount);
        captureBytes = testgen::CaptureFile("Benchmark site", frames);
        QFile pcap(pcapPath);
        if (!pcap.open(QIODevice::WriteOnly) || pcap.write(testgen::Pcap(frames)) < 0) {
            std::printf("cannot write %s\n", qPrintable(pcapPath));
            return 1;
        }
    }
    const PriCaptureFile file = ParseCaptureFile(captureBytes);
    captureBytes = QByteArray();
    const QByteArrayView data = file.recordData();
    const qsizetype records = CountCaptureRecords(data);
    std::printf("capture: %lld records, %lld octets\n", static_cast<long long>(records),
                static_cast<long long>(data.size()));

    // Both texts of every frame, kept in a frame store.
    malloc_trim(0); // hand what the generator freed back, so growth counts the texts only
    const long rssBefore = residentKiB("VmRSS:");
    PriFrameTexts texts;
    texts.reserveFrames(records);
    QElapsedTimer t;
    t.start();
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
        texts.appendRecord(data, r);
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts.expandedText(i); // decoded on demand, then kept
    const double fullSeconds = t.nsecsElapsed() / 1e9;
    const long rssAfter = residentKiB("VmRSS:");

    // Condensed lines of every frame.
    double condensedSeconds = 0;
    qsizetype condensedBytes = 0;
    {
        PriFrameTexts lines;
        lines.reserveFrames(records);
        QByteArray condensed;
        QElapsedTimer t;
        t.start();
        for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r)) {
            DecodeCondensedLine(data, r, condensed);
            lines.append(condensed, {});
        }
        condensedSeconds = t.nsecsElapsed() / 1e9;
        condensedBytes = lines.textBytes();
    }

    const double condensedRate = records / condensedSeconds;
    const double fullRate = records / fullSeconds;
    std::printf("\nthis decoder, condensed lines:   %8.3f s  %12.0f frames/s  (%lld characters)\n", condensedSeconds,
                condensedRate, static_cast<long long>(condensedBytes));
    std::printf("this decoder, both texts:        %8.3f s  %12.0f frames/s  (%lld characters)\n", fullSeconds,
                fullRate, static_cast<long long>(texts.textBytes()));
    const double textMiB = texts.textBytes() / 1048576.0;
    std::printf("memory: texts %.1f MiB; frame store %.1f MiB (%.2f x the text); resident growth %.1f MiB (%.2f x)\n",
                textMiB, texts.memoryBytes() / 1048576.0, double(texts.memoryBytes()) / texts.textBytes(),
                (rssAfter - rssBefore) / 1024.0, (rssAfter - rssBefore) * 1024.0 / texts.textBytes());

    if (withTshark) {
        const QStringList fields{"-n", "-r", pcapPath, "-T", "fields", "-e", "frame.number", "-e", "lapd.direction",
                                 "-e", "lapd.control.ftype", "-e", "lapd.control.s_ftype", "-e",
                                 "lapd.control.u_modifier_cmd", "-e", "q931.message_type", "-e", "q931.call_ref"};
        const double fieldsSeconds = runTshark(fields);
        const double verboseSeconds = runTshark({"-n", "-r", pcapPath, "-V"});
        if (fieldsSeconds <= 0 || verboseSeconds <= 0) {
            std::printf("tshark failed\n");
            return 1;
        }
        const double fieldsRate = records / fieldsSeconds;
        const double verboseRate = records / verboseSeconds;
        std::printf("tshark -T fields:                %8.3f s  %12.0f frames/s\n", fieldsSeconds, fieldsRate);
        std::printf("tshark -V:                       %8.3f s  %12.0f frames/s\n", verboseSeconds, verboseRate);
        std::printf("\ncondensed lines vs tshark -T fields: %.1f x (goal 10 x)\n", condensedRate / fieldsRate);
        std::printf("expanded texts  vs tshark -V:        %.1f x (goal 5 x)\n", fullRate / verboseRate);
    }
    return 0;
}
