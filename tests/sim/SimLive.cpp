/*
 * Simulates a unit's live PRI capture application as a model per unit, found again through
 * unitLive. installLiveCommands hooks the status poll, so each poll records the mode digit and
 * moves the capture on one step. That step grows frames while capturing and, after a flash capture
 * ends, counts down before writing files to the simulated drive. The PRI words read and set the
 * capture's filters. "capt", "view" and "vexp" answer for the capture only in mode 1. "view" hands
 * the chain a paged stream built from the model's frame lines. Fault knobs on the model make words
 * refuse, stall the stream or shape its output.
 */
#include "sim/SimLive.h"

#include "pricapture/PriCaptureGenerator.h"
#include "sim/SimLogon.h"

#include <QElapsedTimer>
#include <QHash>

namespace kvsim {

namespace {

QHash<const SimUnit*, std::shared_ptr<SimLiveModel>>& models()
{
    static QHash<const SimUnit*, std::shared_ptr<SimLiveModel>> all;
    return all;
}

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
QByteArray two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

bool allDigits(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isDialNumber(const QByteArray& text)
{
    // Up to 24 digits, '*' or '#'; an empty number passes.
    return text.size() <= 24 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '*' || c == '#';
           });
}

int highestChannel(SimUnit& unit)
{
    const SimProfile* p = unitProfile(unit);
    // 32 channels when the unit's profile options start with "01", otherwise 24, including when
    // there is no profile.
    return p && p->options.startsWith("01") ? 32 : 24;
}

QByteArray elapsedText(int seconds)
{
    // 3725 seconds gives "01:02:05"; hours are not wrapped.
    return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

// The next free capture number on the drive.
QByteArray nextCaptureName(const SimFlash& flash)
{
    int highest = 0;
    for (const SimFlashFile& f : flash.files)
        if (f.name.startsWith("KVA_") && f.name.size() == 12 && allDigits(f.name.mid(4, 4)))
            highest = std::max(highest, f.name.mid(4, 4).toInt());
    return "KVA_" + QByteArray::number(highest + 1).rightJustified(4, '0');
}

// One poll of the capture: frames come in while it runs, the memory fills,
// the flash drive is written after it ends.
void stepCapture(SimPriCapture& pri, SimFlash* flash, const QByteArray& site, const SimStatus& clock)
{
    if (pri.capturing) {
        // Frames grow by framesPerPoll, never past capacity; an error is counted on each poll
        // whose total is a multiple of 7.
        pri.frames = std::min(pri.capacity, pri.frames + pri.framesPerPoll);
        pri.errors += pri.frames % 7 == 0;
        pri.elapsedSeconds += 1;
        if (pri.captureToFlash)
            ++pri.buffersWritten;
        // A full buffer ends the capture as a "capt" stop does and, for flash captures, starts the
        // write countdown.
        if (pri.frames >= pri.capacity) {
            pri.capturing = false;
            pri.bufferFull = true;
            ++pri.capturesStopped;
            if (pri.captureToFlash)
                pri.flashWritePolls = pri.writePolls;
        }
        return;
    }
    // Runs only on polls after capture: with writePolls 3, the files appear on the third such
    // poll, and only while the drive still exists.
    if (pri.flashWritePolls > 0 && --pri.flashWritePolls == 0 && flash) {
        using namespace kv::pri::testgen;
        const QByteArray name = nextCaptureName(*flash);
        // At most 200 frames are generated for the file body, while the full count goes to
        // Generate.
        const int frames = int(std::min<std::uint32_t>(pri.frames, 200));
        // The clock keeps a two-digit year, hence the 2000 offset.
        const auto date = FatDate(2000 + clock.year, clock.month, clock.day);
        const auto time = FatTime(clock.hour, clock.minute, clock.second);
        flash->files << SimFlashFile{name + ".DAT", CaptureFile(site, Generate(std::uint32_t(pri.frames), frames)),
                                     time, date, false};
        // Filler audio, 800 bytes plus 8 per generated frame.
        flash->files << SimFlashFile{name + ".AU", QByteArray(800 + frames * 8, '\x7f'), time, date, false};
        flash->recordingPri = false;
    }
}

// "view" in mode 1: the lines of the frames held, paced by the host, paged,
// then the prompt.
SimStream viewStream(std::shared_ptr<SimLiveModel> m)
{
    // Cursor state shared by the stream's callbacks through one shared_ptr.
    struct View {
        int total = 0;
        int next = 0;           // next line to generate
        QByteArray pending;
        int sincePage = 0;
        bool waiting = false;
        bool finished = false;  // everything generated (prompt included)
        QElapsedTimer pause;    // the pause before the prompt, once every line is out
        bool pausing = false;
    };
    auto v = std::make_shared<View>();
    // A viewLines knob at 0 or above overrides the frame count.
    v->total = m->viewLines >= 0 ? m->viewLines : int(m->pri.frames);
    ++m->viewsStarted;
    m->linesSent = 0;
    m->viewEnded = false;

    SimStream s;
    s.next = [m, v](int maxBytes) -> QByteArray {
        if (v->waiting)
            return {};
        const int stallAt = m->stallAfterLines;
        while (!v->finished && v->pending.size() < maxBytes) {
            // A stall ends generation without the prompt; the stream then returns nothing while
            // not waiting, so the host stops asking.
            if (stallAt >= 0 && v->next >= stallAt) {
                v->finished = true; // quiet from here on, no prompt
                break;
            }
            if (v->next >= v->total) {
                // The pause starts only once every line has gone out. While it runs, the empty
                // return plus waiting() keeps the host asking at each pace.
                if (m->promptPauseMs > 0 && v->total > 0) {
                    if (!v->pending.isEmpty())
                        break; // the last lines go out before the pause
                    if (!v->pause.isValid())
                        v->pause.start();
                    v->pausing = v->pause.elapsed() < m->promptPauseMs;
                    if (v->pausing)
                        return {};
                }
                // Each line ends with its CR LF: the prompt is the ">" alone.
                v->pending += '>';
                v->finished = true;
                m->viewEnded = true;
                break;
            }
            v->pending += m->viewLine(v->next++) + "\r\n";
            ++m->linesSent;
        }
        // With pageBytes 100, sincePage 90 and 40 bytes pending, 10 bytes go out; the next call
        // finds no room and waits for a line feed.
        int n = std::min<int>(maxBytes, int(v->pending.size()));
        if (m->pageBytes > 0) {
            n = std::min(n, m->pageBytes - v->sincePage);
            if (n <= 0) {
                v->waiting = true;
                ++m->pagesWaited;
                return {};
            }
        }
        if (m->splitCrLf) {
            // End the piece between a CR and its LF when one lies in it.
            const qsizetype cr = v->pending.lastIndexOf('\r', n - 1);
            if (cr >= 0 && cr + 1 < v->pending.size() && v->pending[cr + 1] == '\n')
                n = int(cr + 1);
        }
        const QByteArray piece = v->pending.left(n);
        v->pending.remove(0, n);
        v->sincePage += n;
        return piece;
    };
    // True while paged or pausing, which keeps the host's stream timer running.
    s.waiting = [v] { return v->waiting || v->pausing; };
    s.lineFeed = [v] {
        // A line feed from the program opens a fresh page.
        v->waiting = false;
        v->sincePage = 0;
    };
    return s;
}

} // namespace

int SimPriCapture::stateDigit() const
{
    // Bit 4 marks a pending flash write: a full buffer awaiting its write gives 1 | 4 = 5, and a
    // flash capture running gives 6.
    const int writing = flashWritePolls > 0 ? 4 : 0;
    if (capturing)
        return 2 | (captureToFlash ? 4 : 0);
    return (bufferFull ? 1 : 0) | writing;
}

QByteArray SimPriCapture::statusLine() const
{
    // A flash capture with 140 frames, 3 errors and 7 seconds reads "6;140;3;00:00:07", followed
    // by buffers written and lost.
    QByteArray line = QByteArray::number(stateDigit()) + ";" + QByteArray::number(frames) + ";"
        + QByteArray::number(errors) + ";" + elapsedText(elapsedSeconds);
    if (captureToFlash)
        line += ";" + QByteArray::number(buffersWritten) + ";" + QByteArray::number(buffersLost);
    return line;
}

QByteArray SimLiveModel::viewLine(int index) const
{
    // Index 0 gives "00001 N 14:30:00.125 SAPI 0 TEI 0 I  SETUP"; odd lines say S, and only every
    // third line is SETUP.
    QByteArray line = QByteArray::number(index + 1).rightJustified(5, '0') + (index % 2 ? " S " : " N ") + "14:30:"
        + two(index % 60) + ".125 SAPI 0 TEI 0 I  " + (index % 3 == 0 ? "SETUP" : "CALL PROCEEDING");
    // The highBytes knob appends non-ASCII bytes and a NUL inside the line.
    if (highBytes)
        line += QByteArray(" \x80\xA9\xFF", 4) + QByteArray(1, '\0') + "END";
    if (index == longLineAt)
        line = line.leftJustified(4096, 'X');
    return line;
}

QByteArray SimLiveModel::expandedText(int index) const
{
    const QByteArray n = QByteArray::number(index + 1).rightJustified(5, '0');
    // Index 3 gives frame "00004", call reference 3, B-channel "04" and a last hex byte of "03".
    return "FRAME " + n + "\r\nL2: SAPI 0 C/R 0 TEI 0 I-FRAME\r\nI08: Call Reference\r\n     Value: "
        + QByteArray::number(index % 128) + "\r\nI18: Channel Identification\r\n     B-Channel " + two(index % 23 + 1)
        + "\r\nL3HEX: 08 02 00 " + two(index % 100);
}

// Returns null for a unit whose live commands were never installed.
SimLiveModel* unitLive(SimUnit& unit) { return models().value(&unit).get(); }

void installLiveCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status,
                         std::shared_ptr<SimFlash> flash)
{
    SimUnit& unit = chain.unit(index);
    auto m = std::make_shared<SimLiveModel>();
    models()[&unit] = m;
    SimUnit* u = &unit;
    SimChain* c = &chain;
    SimPriCapture* pri = &m->pri;

    // The poll: the mode digit chooses the application, the capture moves on.
    if (status) {
        SimStatus* clock = status.get();
        // The drive holds the status: a weak hold here keeps the two from
        // keeping each other alive.
        std::weak_ptr<SimFlash> weakFlash = flash;
        // Each poll records the mode and steps the capture, so the capture advances only as fast
        // as the program polls. Mode 1 adds the capture's status line to the poll.
        status->applicationLines = [m, weakFlash, u, clock](int mode) -> QList<QByteArray> {
            m->mode = mode;
            const std::shared_ptr<SimFlash> flash = weakFlash.lock();
            stepCapture(m->pri, flash.get(), u->siteName, *clock);
            if (flash)
                flash->recordingPri = m->pri.capturing && m->pri.captureToFlash;
            if (mode == 1)
                return {m->pri.statusLine()};
            return {};
        };
    }

    auto add = [&](const QByteArray& word, SimUnit::CommandHandler h) {
        // Every word goes through the refuse knob first.
        unit.setCommand(word, [m, word, h](const std::optional<QByteArray>& arg) -> QByteArray {
            if (m->refuse.contains(word))
                return word + "?";
            return h(arg);
        });
    };

    add("prim", [pri](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "prim?";
        // Read-only, seven lines in a fixed order: slot, layer filter, CRV, layer 3 filter, called
        // number, calling number and capture to flash.
        return two(pri->timeSlot) + "\r\n" + two(pri->layerFilter) + "\r\n"
            + QByteArray::number(pri->crv).rightJustified(3, '0') + "\r\n" + two(pri->layer3Filter) + "\r\n"
            + pri->calledNumber + "\r\n" + pri->callingNumber + "\r\n" + two(pri->captureToFlash);
    });
    add("dchn", [pri, u](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return two(pri->timeSlot);
        // Exactly two digits within the channel range: "07" is taken, while "7", "00" and, on a
        // 24-channel unit, "25" are refused.
        if (arg->size() != 2 || !allDigits(*arg) || arg->toInt() < 1 || arg->toInt() > highestChannel(*u))
            return "dchn?";
        pri->timeSlot = arg->toInt();
        return {};
    });
    // Words with a fixed set of arguments, read back as a two-digit index.
    auto choice = [&](const QByteArray& word, int SimPriCapture::*field, QList<QByteArray> words) {
        add(word, [pri, word, field, words](const std::optional<QByteArray>& arg) -> QByteArray {
            if (!arg)
                return two(pri->*field);
            const qsizetype i = words.indexOf(*arg);
            if (i < 0)
                return word + "?";
            pri->*field = int(i);
            return {};
        });
    };
    choice("layf", &SimPriCapture::layerFilter, {"all", "3 only"});
    choice("l3fi", &SimPriCapture::layer3Filter, {"all", "crv", "called number", "calling number"});
    add("crvv", [pri](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return QByteArray::number(pri->crv).rightJustified(3, '0');
        // Writes need four digits, at most 127; "0042" is stored as 42 and read back as "042".
        if (arg->size() != 4 || !allDigits(*arg) || arg->toInt() > 127)
            return "crvv?";
        pri->crv = arg->toInt();
        return {};
    });
    for (const QByteArray& word : {QByteArray("cpnu"), QByteArray("canu")}) {
        // One handler body serves both words through a member pointer.
        QByteArray SimPriCapture::*field = word == "cpnu" ? &SimPriCapture::calledNumber : &SimPriCapture::callingNumber;
        add(word, [pri, word, field](const std::optional<QByteArray>& arg) -> QByteArray {
            if (!arg)
                return pri->*field;
            if (!isDialNumber(*arg))
                return word + "?";
            pri->*field = *arg;
            return {};
        });
    }
    add("ctfl", [pri](const std::optional<QByteArray>& arg) -> QByteArray {
        // Read back as 1 or 0.
        if (!arg)
            return QByteArray::number(pri->captureToFlash);
        if (*arg != "enable" && *arg != "disable")
            return "ctfl?";
        pri->captureToFlash = *arg == "enable";
        return {};
    });
    add("tst1", [m](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "tst1?";
        ++m->tests;
        // The two-line knob splits the answer across lines.
        return m->tst1TwoLines ? QByteArray("TEST\r\nDONE") : QByteArray("TEST DONE");
    });

    // "capt", "view" and "vexp" belong to the PRI capture in mode 1; other
    // applications keep the unit's other answers.
    const SimUnit::CommandHandler otherCapt = unit.command("capt");
    add("capt", [m, pri, otherCapt](const std::optional<QByteArray>& arg) -> QByteArray {
        if (m->mode != 1)
            return otherCapt ? otherCapt(arg) : QByteArray("capt?");
        // Writes are refused, and so is the word while a flash write is pending.
        if (arg || pri->flashWritePolls > 0)
            return "capt?";
        // Toggles: a running capture stops, as a full buffer would, and otherwise a new one starts
        // with its counters at zero.
        if (pri->capturing) {
            pri->capturing = false;
            ++pri->capturesStopped;
            if (pri->captureToFlash)
                pri->flashWritePolls = pri->writePolls;
        } else {
            pri->capturing = true;
            pri->bufferFull = false;
            pri->frames = pri->errors = pri->buffersWritten = pri->buffersLost = 0;
            pri->elapsedSeconds = 0;
            ++pri->capturesStarted;
        }
        return {};
    });
    const SimUnit::CommandHandler otherView = unit.command("view");
    add("view", [m, c, otherView](const std::optional<QByteArray>& arg) -> QByteArray {
        if (m->mode != 1)
            return otherView ? otherView(arg) : QByteArray("view?");
        if (arg)
            return "view?";
        // The stream carries the lines and the closing prompt, so NoReply keeps the handler's own
        // answer back.
        c->startStream(viewStream(m));
        return SimUnit::NoReply;
    });
    const SimUnit::CommandHandler otherExpanded = unit.command("vexp");
    add("vexp", [m, otherExpanded](const std::optional<QByteArray>& arg) -> QByteArray {
        if (m->mode != 1)
            return otherExpanded ? otherExpanded(arg) : QByteArray("vexp?");
        const int held = m->viewLines >= 0 ? m->viewLines : int(m->pri.frames);
        // Needs at least four digits naming a held frame: "0003" gives the fourth frame's text
        // when at least four are held.
        if (!arg || arg->size() < 4 || !allDigits(*arg) || arg->toInt() >= held)
            return "vexp?";
        ++m->expandedRequests;
        return m->expandedText(arg->toInt());
    });
}

} // namespace kvsim
