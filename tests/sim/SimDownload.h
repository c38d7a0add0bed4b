#pragma once
// The simulated unit's side of the segmented download: "fget OOOOOOOO
// LLLLLLLL NAME" stages that range of a flash-drive file (0x00 past its end),
// "fupl OOOO LLLL" sends LLLL staged bytes from OOOO as upper-case hex digits
// on one line. Fault knobs make the next answers to either word go wrong one
// occurrence at a time; files made on demand let a long download run without
// holding its bytes.

#include "sim/SimFlash.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <cstdint>
#include <functional>
#include <memory>

namespace kvsim {

struct SimDownloadFault {
    enum Kind {
        Reply,          // text answers instead (an error code, "fget?")
        Silent,         // no answer at all
        JunkLine,       // a junk line before the real answer
        Cut,            // half the block, then the prompt
        CutSilent,      // half the block, then nothing
        BadCharacter,   // character at position replaced by `character`
        LowerCase,      // the digits in lower case
        ExtraDigits,    // two more digits than asked for
        Chunks,         // the answer in pieces of `count` bytes, `delayMs` apart
        Disconnect,     // the first `count` bytes, then the line is dropped
        Delay,          // the answer after `delayMs` (staging that takes long)
        DuplicatePrompt // the prompt twice
    };
    Kind kind = Reply;
    QByteArray text;
    int position = 0;
    char character = 0;
    int count = 0;
    int delayMs = 0;
};

class SimDownload {
public:
    explicit SimDownload(std::shared_ptr<SimFlash> flash) : flash(std::move(flash)) {}

    std::shared_ptr<SimFlash> flash;
    SimChain* chain = nullptr;

    // The fault for the next `count` answers to word ("fget" or "fupl"),
    // after `skip` good ones.
    void addFault(const QByteArray& word, const SimDownloadFault& fault, int count = 1, int skip = 0);
    // Every "fupl" answer in lower case.
    bool lowerCaseAlways = false;
    // At a file's first "fget" it is cut to this many bytes (after its "fsiz").
    QMap<QByteArray, int> shortenAtFget;

    // A file whose byte i is GeneratedByte(i, seed), made as it is asked for;
    // known to "fget", "fupl" and "fsiz" only.
    void addGeneratedFile(const QByteArray& name, std::int64_t size, int seed);
    static char GeneratedByte(std::int64_t i, int seed);
    // The first `size` bytes of such a file.
    static QByteArray GeneratedBytes(int size, int seed);

    // Every "fupl" answer as it was sent (hex and faults, without the prompt),
    // and the file staged for it.
    bool keepReplies = true;
    QList<QByteArray> fuplReplies;
    QList<QByteArray> fuplReplyFiles;
    int fgetCount = 0;
    int fuplCount = 0;

    QByteArray answer(const QByteArray& word, const QByteArray& arg);

private:
    struct Planned {
        SimDownloadFault fault;
        int skip = 0;
    };
    struct Generated {
        std::int64_t size = 0;
        int seed = 0;
    };
    bool takeFault(const QByteArray& word, SimDownloadFault& fault);
    QByteArray fget(const QByteArray& arg);
    QByteArray fupl(const QByteArray& arg);
    QByteArray withFault(const QByteArray& word, const QByteArray& good);

    QMap<QByteArray, QList<Planned>> faults_;
    QMap<QByteArray, Generated> generated_;
    QByteArray staged_;
    QByteArray stagedName_;
    bool hasStaged_ = false;
};

// Teaches the unit "fget" and "fupl" over its flash drive; "fsiz" also knows
// the files made on demand.
std::shared_ptr<SimDownload> installDownload(SimChain& chain, int unitIndex, std::shared_ptr<SimFlash> flash);

} // namespace kvsim
