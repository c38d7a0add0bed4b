#pragma once
// The tone decoder tests' outside tools: sox making signals and reading
// recordings back, and any other tool run to its end (multimon-ng,
// espeak-ng), each waited for to the test's own time-out.

#include "priviewer/ToneTestUtil.h"
#include "support/OutsideProgram.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

namespace kv::tone::test {

inline bool HaveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// Runs a tool; returns its standard output (empty on failure, with what
// went wrong in `error`).
inline QByteArray RunTool(const QString& program, const QStringList& args, QString* error = nullptr,
                          const QByteArray& input = {})
{
    kvtest::ProgramOptions options;
    options.input = input;
    const kvtest::ProgramRun run = kvtest::RunProgram(program, args, options);
    if (!run.ok()) {
        if (error)
            *error = run.problemText();
        return {};
    }
    return run.output;
}

class Sox {
public:
    explicit Sox(QTemporaryDir& dir) : dir_(dir) {}


    QString file() { return dir_.filePath(QString("f%1.wav").arg(next_++)); }

    QString sine(double hz, double ms, double gainDb)
    {
        const QString out = file();
        run({"-n", "-r", "8000", "-c", "1", "-b", "16", out, "synth", seconds(ms), "sine", QString::number(hz),
             "gain", QString::number(gainDb)});
        return out;
    }
    QString silence(double ms)
    {
        const QString out = file();
        run({"-n", "-r", "8000", "-c", "1", "-b", "16", out, "trim", "0", seconds(ms)});
        return out;
    }
    QString mix(const QStringList& inputs)
    {
        const QString out = file();
        QStringList args{"-m"};
        for (const QString& in : inputs)
            args << "-v" << "1" << in;
        args << out;
        run(args);
        return out;
    }
    QString concat(const QStringList& inputs)
    {
        const QString out = file();
        run(inputs + QStringList{out});
        return out;
    }
    QString noise(double seconds, double gainDb)
    {
        const QString out = file();
        run({"-n", "-r", "8000", "-c", "1", "-b", "16", out, "synth", QString::number(seconds), "whitenoise", "gain",
             QString::number(gainDb)});
        return out;
    }
    double lengthSeconds(const QString& f)
    {
        return RunTool("soxi", {"-D", f}).trimmed().toDouble();
    }
    void run(const QStringList& args)
    {
        QString error;
        RunTool("sox", args, &error);
        if (!error.isEmpty())
            failures << error;
    }
    QStringList failures;

private:
    static QString seconds(double ms) { return QString::number(ms / 1000.0, 'f', 4); }
    QTemporaryDir& dir_;
    int next_ = 0;
};


// A two-channel .au file made by sox: on each side the keys, each 100 ms on
// and 100 ms off at -10 dBFS per tone, after 200 ms of silence.
inline QString MakeDtmfAu(Sox& sox, const QString& path, const QString& networkKeys, const QString& siteKeys,
                          const QString& encoding = "mu-law")
{
    auto side = [&sox](const QString& keys) {
        QStringList parts{sox.silence(200)};
        for (QChar k : keys) {
            const int i = QString("123A456B789C*0#D").indexOf(k);
            parts << sox.mix({sox.sine(DtmfLowGroup[i / 4], 100, -10), sox.sine(DtmfHighGroup[i % 4], 100, -10)})
                  << sox.silence(100);
        }
        parts << sox.silence(300);
        return sox.concat(parts);
    };
    sox.run({"-M", side(networkKeys), side(siteKeys), "-e", encoding, path});
    return path;
}

// Linear samples from a sox-readable file (one channel picked, 8000 Hz).
inline std::vector<std::int16_t> ReadWithSox(const QString& path, int channel, QString* error = nullptr)
{
    const QByteArray raw = RunTool("sox", {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-",
                                           "remix", QString::number(channel)},
                                   error);
    std::vector<std::int16_t> out(raw.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = std::int16_t(std::uint8_t(raw[2 * i]) | (std::uint8_t(raw[2 * i + 1]) << 8));
    return out;
}

} // namespace kv::tone::test
