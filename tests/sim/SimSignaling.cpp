/*
 * Simulates the unit's signaling, bit-error-rate, single-channel capture and channel-scan
 * applications, keeping one SimSignalingModel per unit in a registry keyed by the unit's address.
 * installSignalingCommands creates the model, chains its poll lines onto the status's
 * applicationLines, and installs the command words through a wrapper that applies the silent and
 * refuse knobs first. Each status poll calls SimSignalingModel::lines with the polled application,
 * which records it as mode and advances the BER counters, the capture or the scan. "capt" and
 * "view" act on whichever mode the last poll set, and otherwise pass to the handler installed
 * earlier for the same word. "view" hands the chain a paged stream over the held events.
 */
#include "sim/SimSignaling.h"

#include "sim/SimLogon.h"

#include <QHash>

namespace kvsim {

namespace {

// The registry unitSignaling reads; installing on the same unit again replaces its entry.
QHash<const SimUnit*, std::shared_ptr<SimSignalingModel>>& models()
{
    static QHash<const SimUnit*, std::shared_ptr<SimSignalingModel>> all;
    return all;
}

// Uppercase hexadecimal, zero-padded to digits and cut to its rightmost digits, so values wrap
// rather than widen: hex(0x12C, 2) gives "2C".
QByteArray hex(std::uint32_t value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0').right(digits);
}

// 30 channels when the unit's profile options start with "01", otherwise 24, also when the unit
// has no profile.
int channelCount(SimUnit& unit)
{
    const SimProfile* p = unitProfile(unit);
    return p && p->options.startsWith("01") ? 30 : 24;
}

// "view" in application 5: the odd lines first, then the held events oldest
// first, a page at a time (each page waits for a lone LF), then the prompt.
SimStream eventStream(std::shared_ptr<SimSignalingModel> m)
{
    struct View {
        int next = -1;          // index into the odd lines, then the events
        int sincePage = 0;
        bool waiting = false;
        bool finished = false;
        QByteArray pending;
    };
    auto v = std::make_shared<View>();
    // Starts negative so the odd lines come first: with two of them next is -2, then -1, and 0
    // reaches the first event.
    v->next = -int(m->extraViewLines.size());
    // Each view resets the per-listing counters, but viewsStarted and pagesWaited accumulate
    // across listings.
    ++m->viewsStarted;
    m->viewLinesSent = 0;
    m->viewEnded = false;
    SimStream s;
    s.next = [m, v](int maxBytes) -> QByteArray {
        if (v->waiting)
            return {};
        while (!v->finished && v->pending.size() < maxBytes) {
            // events.size() is read on every call, so events a running capture adds during the
            // listing are listed too; the prompt is added even when a page is full.
            if (v->next >= m->events.size()) {
                // Each line ends with its CR LF: the prompt is the ">" alone,
                // and a listing of nothing is that ">" only.
                v->pending += '>';
                v->finished = true;
                m->viewEnded = true;
                break;
            }
            // A full page with nothing left to send stops here and counts a wait; a full page with
            // bytes still pending drains them first through the next check.
            if (m->viewPageLines > 0 && v->sincePage >= m->viewPageLines && v->pending.isEmpty()) {
                v->waiting = true;
                ++m->pagesWaited;
                return {};
            }
            if (m->viewPageLines > 0 && v->sincePage >= m->viewPageLines)
                break;
            const int i = v->next++;
            // A negative index counts back from the end of extraViewLines, so i = -size picks its
            // first line.
            v->pending += (i < 0 ? m->extraViewLines[m->extraViewLines.size() + i] : m->events[i]) + "\r\n";
            ++v->sincePage;
            ++m->viewLinesSent;
        }
        // At most maxBytes go out per call; the rest stays pending for the next call.
        const QByteArray piece = v->pending.left(maxBytes);
        v->pending.remove(0, piece.size());
        return piece;
    };
    s.waiting = [v] { return v->waiting; };
    s.lineFeed = [v] {
        v->waiting = false;
        v->sincePage = 0;
    };
    return s;
}

} // namespace

const QList<QByteArray>& SimBerPatternWords()
{
    // The index is the pattern number the status line reports, so 0 is "auto" and 7 "qrss", the
    // default detected pattern.
    static const QList<QByteArray> words{"auto",   "63",  "127",    "511",    "2047",    "2e15-1",  "2e20-1", "qrss",
                                         "2e23-1", "all 0's", "1:7", "2 in 8", "3 in 24", "alt 1/0", "all 1's",
                                         "t1-daly"};
    return words;
}

int SimBerSide::reported() const
{
    // On "auto" the side reports 0 until detectPolls polls have passed since the last change: with
    // detectPolls 3, polls 1 and 2 report 0 and poll 3 reports detected.
    if (pattern == 0)
        return pollsSinceChange >= detectPolls ? detected : 0;
    return pattern;
}

// Strictly more than syncAfterPolls polls: with the default 0 a side is in sync from the first
// poll after a change, and never while it reports 0.
bool SimBerSide::inSync() const { return sync && reported() != 0 && pollsSinceChange > syncAfterPolls; }

QByteArray SimBerSide::statusLine() const
{
    // PP0S0E: pattern 7, in sync, no error indication gives "070100".
    return hex(std::uint32_t(reported()), 2) + "0" + (inSync() ? "1" : "0") + "0" + (errorIndication ? "1" : "0");
}

// Six hexadecimal digits each, errors then seconds; values above 0xFFFFFF keep their low six
// digits.
QByteArray SimBerSide::countersLine() const { return hex(errors, 6) + hex(seconds, 6); }

void SimBerSide::step()
{
    // The poll is counted before the sync test, so the poll that brings the side into sync already
    // adds a second and errorsPerPoll errors.
    ++pollsSinceChange;
    if (inSync()) {
        ++seconds;
        errors += errorsPerPoll;
    }
}

QByteArray SimSignalingModel::signalingLine(int side, int channels) const
{
    QByteArray line(channels, '0');
    for (int c = 1; c <= channels; ++c) {
        // Swaps each digit pair: channel 1 lands at character 2, channel 2 at character 1, channel
        // 3 at character 4; an even channel count keeps every position in range.
        const int at = (c % 2 ? c + 1 : c - 1) - 1;
        line[at] = hex(std::uint32_t(nibbles[side][c - 1] & 0xF), 1)[0];
    }
    return line;
}

QByteArray SimSignalingModel::eventText(std::uint32_t ms, int network, int site)
{
    // Ten characters: eight hex digits of milliseconds, then the network and site nibbles, the
    // same length as the "FFFFFFFFFF" filler.
    return hex(ms, 8) + hex(std::uint32_t(network & 0xF), 1) + hex(std::uint32_t(site & 0xF), 1);
}

void SimSignalingModel::makeEvents(int n)
{
    events.clear();
    events.reserve(n);
    for (int i = 0; i < n; ++i)
        events << eventText(std::uint32_t(1100 + i * 250), i % 16, 15 - i % 16);
    // One step past the last event: 1600 ms for n = 2.
    elapsedMs = std::uint32_t(1100 + n * 250);
}

QList<QByteArray> SimSignalingModel::lines(int m, int channels)
{
    // Recorded so "capt" and "view" act by the application polled last.
    mode = m;
    if (m == 5) {
        if (capturing) {
            // Each poll while capturing is one second; its events sit 500 ms back from the new
            // elapsed time, 1 ms apart, and stop at 13056 held events.
            elapsedMs += 1000;
            for (int i = 0; i < eventsPerPoll && events.size() < 13056; ++i)
                events << eventText(elapsedMs - 500 + std::uint32_t(i), int(events.size() % 16), int(events.size() % 7));
        }
        // Elapsed ms, the count in four digits, then the eight newest events newest first, padded
        // with "FFFFFFFFFF" while fewer are held.
        QList<QByteArray> out{hex(elapsedMs, 8), hex(std::uint32_t(events.size()), 4)};
        for (int i = 0; i < 8; ++i) {
            const qsizetype at = events.size() - 1 - i;
            out << (at >= 0 ? events[at] : QByteArray("FFFFFFFFFF"));
        }
        return out;
    }
    if (m == 6) {
        const int dwellSeconds[] = {0, 15, 30, 60};
        // A search lasts searchPolls polls, then dwells three channels on (wrapping by the channel
        // count) or on the override; from channel 0 the first dwell is channel 3.
        if (scanState == 1 && ++searched >= searchPolls) {
            scanState = 2;
            dwelt = 0;
            scanChannel = dwellChannelOverride >= 0 ? dwellChannelOverride : (scanChannel + 3) % channels;
        } else if (scanState == 2 && ++dwelt >= dwellSeconds[dwellIndex] && dwellIndex != 0) {
            scanState = 1;
            searched = 0;
        }
        // "0", the state digit, then channel and seconds dwelt in two hex digits each: dwelling on
        // channel 10 for 5 polls gives "020A05".
        return {"0" + QByteArray::number(scanState) + hex(std::uint32_t(scanChannel), 2)
                + hex(std::uint32_t(scanState == 2 ? dwelt : 0), 2)};
    }
    if (m == 2) {
        QByteArray network = signalingLine(0, channels);
        if (badDigit)
            network[1] = 'G';
        if (shortLine)
            network.chop(1);
        QList<QByteArray> out{network};
        if (!noSiteLine)
            out << signalingLine(1, channels);
        return out;
    }
    if (m == 3) {
        QList<QByteArray> out;
        for (int side = 0; side < 2; ++side) {
            SimBerSide& s = ber[side];
            // Every application-3 poll advances both sides.
            s.step();
            QByteArray status = s.statusLine();
            if (side == 0 && patternOutOfRange)
                status = "1F0" + status.mid(3);
            if (side == 0 && errorIndicationNotHex)
                status[5] = 'G';
            QByteArray counters = s.countersLine();
            if (countersElevenCharacters)
                counters.chop(1);
            if (countersNotHex)
                counters[2] = 'Z';
            out << status << counters;
        }
        return out;
    }
    // Other applications give no lines, so the poll handler falls back to the wrapped handler's
    // lines.
    return {};
}

SimSignalingModel* unitSignaling(SimUnit& unit) { return models().value(&unit).get(); }

void installSignalingCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status)
{
    SimUnit& unit = chain.unit(index);
    auto m = std::make_shared<SimSignalingModel>();
    m->status = status;
    models()[&unit] = m;
    SimUnit* u = &unit;
    // Asymmetric by default, so a pair swap shows: network channel c carries
    // c mod 16, the site its complement.
    for (int c = 0; c < 30; ++c) {
        m->nibbles[0][c] = (c + 1) % 16;
        m->nibbles[1][c] = 15 - (c + 1) % 16;
    }

    // The model holds the status: a weak hold here keeps the two from
    // keeping each other alive.
    const auto before = status->applicationLines;
    std::weak_ptr<SimSignalingModel> weakModel = m;
    status->applicationLines = [weakModel, u, before](int mode) -> QList<QByteArray> {
        // The wrapped handler always runs, even when this model's lines replace its result, so its
        // per-poll effects still happen.
        QList<QByteArray> lines = before ? before(mode) : QList<QByteArray>();
        const std::shared_ptr<SimSignalingModel> m = weakModel.lock();
        const QList<QByteArray> own = m ? m->lines(mode, channelCount(*u)) : QList<QByteArray>();
        return own.isEmpty() ? lines : own;
    };

    auto add = [&](const QByteArray& word, SimUnit::CommandHandler h) {
        // Silent wins over refuse, and both skip the handler, so no state changes.
        unit.setCommand(word, [m, word, h](const std::optional<QByteArray>& arg) -> QByteArray {
            if (m->silent.contains(word))
                return SimUnit::NoReply;
            if (m->refuse.contains(word))
                return word + "?";
            return h(arg);
        });
    };
    SimStatus* st = status.get();
    // Four lines joined by CR LF: selected channel in two digits, start text, captured channel,
    // framing.
    auto description = [m, u]() -> QByteArray {
        return QByteArray::number(m->selectedChannel).rightJustified(2, '0') + "\r\n" + m->startText + "\r\n"
            + QByteArray::number(m->capturedChannel).rightJustified(2, '0') + "\r\n" + m->framing;
    };
    add("scap", [description](const std::optional<QByteArray>& arg) -> QByteArray {
        return arg ? QByteArray("scap?") : description();
    });
    // Fetched before "capt" is replaced below, so outside applications 5 and 6 the earlier handler
    // still answers.
    const SimUnit::CommandHandler otherCapt = unit.command("capt");
    add("capt", [m, st, description, otherCapt](const std::optional<QByteArray>& arg) -> QByteArray {
        if (m->mode == 5) {
            if (arg)
                return "capt?";
            // Starting clears the held events and elapsed time and takes the selected channel and
            // the status clock as the new start.
            m->capturing = !m->capturing;
            if (m->capturing) {
                m->events.clear();
                m->elapsedMs = 0;
                m->capturedChannel = m->selectedChannel;
                m->startText = QByteArray::number(st->month).rightJustified(2, '0') + "/"
                    + QByteArray::number(st->day).rightJustified(2, '0') + "/"
                    + QByteArray::number(st->year).rightJustified(2, '0') + " "
                    + QByteArray::number(st->hour).rightJustified(2, '0') + ":"
                    + QByteArray::number(st->minute).rightJustified(2, '0') + ":"
                    + QByteArray::number(st->second).rightJustified(2, '0');
                st->statusFlags |= 0x04;
            } else {
                st->statusFlags &= ~0x04;
            }
            return description();
        }
        if (m->mode == 6) {
            if (arg)
                return "capt?";
            // Idle starts a search from zero polls; searching and dwelling both return to idle.
            m->scanState = m->scanState == 0 ? 1 : 0;
            m->searched = 0;
            return {};
        }
        return otherCapt ? otherCapt(arg) : QByteArray("capt?");
    });
    add("chnm", [m, u](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return QByteArray::number(m->selectedChannel).rightJustified(2, '0');
        bool ok = false;
        const int c = arg->toInt(&ok);
        // Exactly two characters within 1 to the channel count: "07" is taken, "7" is refused, and
        // so is "31" on a 30-channel unit.
        if (arg->size() != 2 || !ok || c < 1 || c > channelCount(*u))
            return "chnm?";
        m->selectedChannel = c;
        return {};
    });
    add("scan", [m](const std::optional<QByteArray>& arg) -> QByteArray {
        return arg ? QByteArray("scan?") : QByteArray::number(m->dwellIndex).rightJustified(2, '0');
    });
    add("dwel", [m](const std::optional<QByteArray>& arg) -> QByteArray {
        static const QList<QByteArray> words{"CONTINUOUS", "15 SECONDS", "30 SECONDS", "60 SECONDS"};
        // Only the exact uppercase words are taken, their position being the dwell choice; no
        // argument is refused.
        const qsizetype i = arg ? words.indexOf(*arg) : -1;
        if (i < 0)
            return "dwel?";
        m->dwellIndex = int(i);
        return {};
    });
    add("skip", [m](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "skip?";
        // Outside a dwell "skip" changes nothing but still gives the empty reply.
        if (m->scanState == 2) {
            m->scanState = 1;
            m->searched = 0;
        }
        return {};
    });
    SimChain* c = &chain;
    const SimUnit::CommandHandler otherView = unit.command("view");
    add("view", [m, c, otherView](const std::optional<QByteArray>& arg) -> QByteArray {
        if (m->mode != 5)
            return otherView ? otherView(arg) : QByteArray("view?");
        if (arg)
            return "view?";
        // The listing goes out through the chain's stream, not as this command's reply.
        c->startStream(eventStream(m));
        return SimUnit::NoReply;
    });
    for (int side = 0; side < 2; ++side) {
        const QByteArray pattern = side ? "sbps" : "nbps";
        add(pattern, [m, side, pattern](const std::optional<QByteArray>& arg) -> QByteArray {
            if (!arg)
                return SimBerPatternWords()[m->ber[side].pattern];
            const qsizetype i = SimBerPatternWords().indexOf(*arg);
            if (i < 0)
                return pattern + "?";
            SimBerSide& s = m->ber[side];
            // A new pattern restarts detection, sync and both counters, but resets counts only the
            // "nbcr"/"sbcr" commands.
            s.pattern = int(i);
            s.pollsSinceChange = 0;
            s.errors = s.seconds = 0;
            return {};
        });
        const QByteArray reset = side ? "sbcr" : "nbcr";
        add(reset, [m, side, reset](const std::optional<QByteArray>& arg) -> QByteArray {
            if (arg)
                return reset + "?";
            SimBerSide& s = m->ber[side];
            s.errors = s.seconds = 0;
            ++s.resets;
            return {};
        });
    }
}

} // namespace kvsim
