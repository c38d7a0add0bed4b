#pragma once
// How long a program's end took, on the ending program's own clock: the child
// process tells the start of its end and its last step before the process
// ends (CLOCK_MONOTONIC, in ms) on its output, and the test reads the
// difference from there. A loaded machine slows the test's own waits too;
// the child's clock counts only what the program itself did.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <ctime>

namespace kvtest {

// What the end may take past a bound of its own on the program's clock: the
// unloading after it, with room for a loaded machine (at a load of 39 on 8
// cores it took under 0.2 s).
constexpr qint64 UnloadRoomMs = 2500;

inline qint64 MonotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// For the child: "END-BEGAN <ms>", once (the first of Exit and a signal).
inline void TellEndBegan()
{
    static bool told = false;
    if (told)
        return;
    told = true;
    std::printf("\nEND-BEGAN %lld\n", static_cast<long long>(MonotonicMs()));
    std::fflush(stdout);
}

// For the child, as its last step: "END-DONE <ms>".
inline void TellEndDone()
{
    std::printf("\nEND-DONE %lld\n", static_cast<long long>(MonotonicMs()));
    std::fflush(stdout);
}

// From the child's output: how long its end took, in ms; -1 when it did not
// tell both.
inline qint64 EndTook(const QByteArray& output)
{
    const QString text = QString::fromLatin1(output);
    const QRegularExpressionMatch began = QRegularExpression("\nEND-BEGAN (\\d+)\n").match(text);
    const QRegularExpressionMatch done = QRegularExpression("\nEND-DONE (\\d+)\n").match(text);
    if (!began.hasMatch() || !done.hasMatch())
        return -1;
    return done.captured(1).toLongLong() - began.captured(1).toLongLong();
}

} // namespace kvtest
