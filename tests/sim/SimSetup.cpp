/*
 * Simulates a unit's setup commands over a per-unit SimSetupModel, kept in a static map keyed by
 * unit. installSetupCommands creates the model and registers read words that format the site,
 * network and misc event lines from it. It also adds write words for every event enable, threshold
 * and notification target on both sides, each checked and then stored in the model. Every handler
 * first passes the model's test knobs (drop, garble, refuse, twoLines), which let tests force a
 * lost, corrupt, refused or doubled reply for a chosen word. installHardwareAndCallWords adds
 * words that read when given no argument and write otherwise: the site name, hardware choices kept
 * in the profile's "iopt" pairs, and the call and GPRS texts.
 */
#include "sim/SimSetup.h"

#include "sim/SimCommands.h"
#include "sim/SimInterface.h"
#include "sim/SimLogon.h"

#include <QHash>

namespace kvsim {

namespace {

// Lasts for the program's life and owns the models, which the handlers reach only through raw
// pointers.
QHash<const SimUnit*, std::shared_ptr<SimSetupModel>>& models()
{
    static QHash<const SimUnit*, std::shared_ptr<SimSetupModel>> all;
    return all;
}

// A target's value is its index, and the indexes add up: call one 1, call two 2, relay out 4, so
// "call one and relay out" is 5.
const char* const WireWords[8] = {"disable",   "call one",  "call two", "both calls", "relay out",
                                  "call one and relay out", "call two and relay out",
                                  "both calls and relay out"};

// Puts a value at a 1-based position as hexadecimal digits.
void put(QByteArray& line, int position, int width, int value)
{
    // The value is masked to the field width first, so a negative value cannot widen the field: -1
    // at width 4 writes "FFFF", 10 at width 2 writes "0A".
    const QByteArray hex = QByteArray::number(uint(value) & (width == 2 ? 0xFFu : 0xFFFFu), 16)
                               .toUpper()
                               .rightJustified(width, '0');
    line.replace(position - 1, width, hex);
}

// The positions of both sides' lines (see the reader's layout).
struct Layout {
    // Each entry is the 1-based position of the matching SimEventSide field, in the same index
    // order.
    int enabled[5];
    int alarmTarget[5];
    int lineTarget[8];
    int pathTarget[6];
    int line[8];
    int path[6];
};
// The site layout leaves gaps at 9, 21, 41, 43, 89 and 93 that SiteEventsLine fills with unit-wide
// fields. The network layout's gaps at 9 and 21 stay "00".
constexpr Layout SiteAt{{1, 3, 5, 7, 11},     {13, 15, 17, 19, 23},        {25, 29, 33, 37, 27, 31, 35, 39},
                        {45, 49, 53, 47, 51, 55}, {57, 65, 73, 81, 61, 69, 77, 85}, {97, 105, 113, 101, 109, 117}};
constexpr Layout NetworkAt{{1, 3, 5, 7, 11},     {13, 15, 17, 19, 23},        {25, 29, 33, 37, 27, 31, 35, 39},
                           {41, 45, 49, 43, 47, 51}, {53, 61, 69, 77, 57, 65, 73, 81}, {85, 93, 101, 89, 97, 105}};

void putSide(QByteArray& line, const Layout& at, const SimEventSide& s)
{
    for (int i = 0; i < 5; ++i) {
        put(line, at.enabled[i], 2, s.enabled[i]);
        put(line, at.alarmTarget[i], 2, s.alarmTarget[i]);
    }
    for (int i = 0; i < 8; ++i) {
        put(line, at.lineTarget[i], 2, s.lineTarget[i]);
        put(line, at.line[i], 4, s.line[i]);
    }
    for (int i = 0; i < 6; ++i) {
        put(line, at.pathTarget[i], 2, s.pathTarget[i]);
        put(line, at.path[i], 4, s.path[i]);
    }
}

// "#,##0": a threshold as the unit takes it; -1 for any other text.
int thresholdArgument(const QByteArray& arg)
{
    // Commas are skipped while summing, then checked by reformatting, so only the unit's grouping
    // is accepted. "1,200" gives 1200, but "1200", "12,00" and "0012" give -1. Six characters
    // allow up to "99,999".
    if (arg.isEmpty() || arg.size() > 6)
        return -1;
    int value = 0;
    for (char c : arg) {
        if (c == ',')
            continue;
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    QByteArray formatted = QByteArray::number(value);
    if (formatted.size() > 3)
        formatted.insert(formatted.size() - 3, ',');
    return formatted == arg ? value : -1;
}

int targetArgument(const QByteArray& arg)
{
    for (int i = 0; i < 8; ++i)
        if (arg == WireWords[i])
            return i;
    return -1;
}

int enableArgument(const QByteArray& arg)
{
    // Anything but the two words, an empty argument included, gives -1.
    return arg == "enable" ? 1 : arg == "disable" ? 0 : -1;
}

enum class Kind { Enable, Threshold, Target };

// The index of a word in the list, -1 when it is not there.
int wordIndex(const QByteArray& arg, std::initializer_list<const char*> words)
{
    // "e1" in {"t1", "e1", "j1"} is 1.
    int i = 0;
    for (const char* w : words) {
        if (arg == w)
            return i;
        ++i;
    }
    return -1;
}

// Sets hexadecimal pair `pair` (1-based) of the "iopt" options line.
void setOption(SimUnit& unit, int pair, int value)
{
    if (SimProfile* p = unitProfile(unit)) {
        // A short options line is first padded on the right with '0': "01" with pair 3 becomes
        // "010000" before the pair is set. Nothing changes for a unit without a profile.
        if (p->options.size() < pair * 2)
            p->options = p->options.leftJustified(pair * 2, '0');
        p->options.replace((pair - 1) * 2, 2, QByteArray::number(value, 16).toUpper().rightJustified(2, '0'));
    }
}

int option(SimUnit& unit, int pair)
{
    SimProfile* p = unitProfile(unit);
    // A pair past the end reads as empty and parses as 0, and so does a unit without a profile.
    return p ? p->options.mid((pair - 1) * 2, 2).toInt(nullptr, 16) : 0;
}

} // namespace

// The line is 120 characters of '0', with each field written as uppercase hex at its position. The
// unit-wide fields also appear in MiscEventsLine, in a different order.
QByteArray SiteEventsLine(const SimSetupModel& m)
{
    QByteArray line(120, '0');
    putSide(line, SiteAt, m.site);
    put(line, 9, 2, m.externalAlarmEnabled);
    put(line, 21, 2, m.externalAlarmTarget);
    put(line, 41, 2, m.clockSlipTarget[0]);
    put(line, 43, 2, m.clockSlipTarget[1]);
    put(line, 89, 4, m.clockSlipThreshold[0]);
    put(line, 93, 4, m.clockSlipThreshold[1]);
    return line;
}

QByteArray NetworkEventsLine(const SimSetupModel& m)
{
    // 108 characters, holding only the network side.
    QByteArray line(108, '0');
    putSide(line, NetworkAt, m.network);
    return line;
}

QByteArray MiscEventsLine(const SimSetupModel& m)
{
    // 20 characters, holding only the unit-wide fields.
    QByteArray line(20, '0');
    put(line, 1, 2, m.powerFailureTarget);
    put(line, 3, 2, m.memoryFullTarget);
    put(line, 5, 2, m.externalAlarmEnabled);
    put(line, 7, 2, m.externalAlarmTarget);
    put(line, 9, 4, m.clockSlipThreshold[0]);
    put(line, 13, 4, m.clockSlipThreshold[1]);
    put(line, 17, 2, m.clockSlipTarget[0]);
    put(line, 19, 2, m.clockSlipTarget[1]);
    return line;
}

// Null for a unit that installSetupCommands has not been run on.
SimSetupModel* setupModel(SimUnit& unit)
{
    auto it = models().find(&unit);
    return it == models().end() ? nullptr : it.value().get();
}

namespace {

// The hardware options, the call destinations and the GPRS words.
void installHardwareAndCallWords(SimChain& chain, int index, SimSetupModel* m)
{
    SimUnit& unit = chain.unit(index);
    SimUnit* u = &unit;
    // The setup knobs, then the word's own work; a read has no argument.
    auto add = [u, m](const QByteArray& word, std::function<QByteArray(const std::optional<QByteArray>&)> work) {
        u->setCommand(word, [word, work, m](const std::optional<QByteArray>& arg) -> QByteArray {
            if (arg)
                m->writes << QString::fromLatin1(word + " " + *arg);
            if (m->refuse.contains(word))
                return word + "?";
            if (m->twoLines.contains(word))
                return work(arg) + "\r\n" + word;
            return work(arg);
        });
    };

    add("site", [u](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return u->siteName;
        // A name must be 1 to 24 characters, each from space to 'z'.
        if (arg->isEmpty() || arg->size() > 24)
            return "site?";
        for (char c : *arg)
            if (c < ' ' || c > 'z')
                return "site?";
        u->siteName = *arg;
        return {};
    });
    // A choice word: stored into its "iopt" pair, and what else it changes.
    auto choice = [&add, u](const QByteArray& word, int pair, std::function<int(const QByteArray&)> value,
                            std::function<void(int)> also) {
        // The argument's index in the word list becomes the pair's value, and a read gives the
        // stored value in decimal.
        add(word, [word, pair, value, also, u](const std::optional<QByteArray>& arg) -> QByteArray {
            if (!arg)
                return QByteArray::number(option(*u, pair));
            const int v = value(*arg);
            if (v < 0)
                return word + "?";
            setOption(*u, pair, v);
            if (also)
                also(v);
            return {};
        });
    };
    choice("frmm", 1, [](const QByteArray& a) { return wordIndex(a, {"t1", "e1", "j1"}); }, {});
    choice("lcod", 3, [](const QByteArray& a) { return wordIndex(a, {"ami", "b8zs"}); }, {});
    choice("rlyl", 5, [](const QByteArray& a) { return wordIndex(a, {"disable", "enable"}); }, {});
    choice("rlym", 6, [](const QByteArray& a) { return wordIndex(a, {"alarm", "control"}); }, {});
    choice(
        "frmg", 2,
        [u](const QByteArray& a) {
            // frmm's pair decides which list frmg accepts. 1 ("e1") selects the five-word list;
            // anything else, "j1" included, selects the three-word one, so "esf" is refused once
            // frmm is "e1".
            if (option(*u, 1) == 1)
                return wordIndex(a, {"auto", "fas", "fas+crc", "mfas", "mfas+crc"});
            return wordIndex(a, {"auto", "sf", "esf"});
        },
        [u](int v) {
            // The status poll reports the unit's framing from now on.
            if (SimCommandsModel* c = unitCommands(*u); c && c->status)
                c->status->framingCode = v;
        });

    // Texts: a bare read, or "word " + text (empty allowed) up to the limit.
    auto text = [&add](const QByteArray& word, int limit, std::function<QByteArray&()> field) {
        // A read returns the field as it is. An empty text clears it, and a write over the limit
        // is refused and leaves the field unchanged.
        add(word, [word, limit, field](const std::optional<QByteArray>& arg) -> QByteArray {
            if (!arg)
                return field();
            if (arg->size() > limit)
                return word + "?";
            field() = *arg;
            return {};
        });
    };
    text("ca1n", 44, [m]() -> QByteArray& { return m->callNumber[0]; });
    text("ca2n", 44, [m]() -> QByteArray& { return m->callNumber[1]; });
    text("ca1i", 24, [m]() -> QByteArray& { return m->pagerId[0]; });
    text("ca2i", 24, [m]() -> QByteArray& { return m->pagerId[1]; });
    text("apnn", 40, [m]() -> QByteArray& { return m->apn; });
    text("usrn", 40, [m]() -> QByteArray& { return m->userName; });
    text("pswd", 40, [m]() -> QByteArray& { return m->gprsPassword; });
}

} // namespace

void installSetupCommands(SimChain& chain, int index)
{
    SimUnit& unit = chain.unit(index);
    auto model = std::make_shared<SimSetupModel>();
    // The map entry keeps the model alive; the handlers hold only the raw pointer m.
    models()[&unit] = model;
    SimSetupModel* m = model.get();
    SimKnobs* knobs = &chain.knobs;

    // The knobs every setup word goes through, then the word's own work.
    auto add = [&unit, m, knobs](const QByteArray& word, std::function<QByteArray(const QByteArray&)> work) {
        unit.setHandler(word, [word, work, m, knobs](const QByteArray& arg) -> QByteArray {
            // The knobs are checked in order: drop, then garble, then refuse. Each drop or garble
            // count is used up one reply at a time, and a dropped reply also adds to the chain's
            // dropCount.
            if (m->drop.value(word) > 0) {
                m->drop[word] -= 1;
                knobs->dropCount += 1; // this very reply is not sent
                return {};
            }
            if (m->garble.value(word) > 0) {
                m->garble[word] -= 1;
                QByteArray junk;
                for (int i = 0; i < 24; ++i)
                    junk += char(0x80 + (i * 37) % 0x7F);
                return junk;
            }
            if (m->refuse.contains(word))
                return word + "?";
            const QByteArray reply = work(arg);
            // A doubled reply repeats the whole reply, but an error reply ending in '?' stays
            // single.
            if (m->twoLines.contains(word) && !reply.endsWith('?'))
                return reply + "\r\n" + reply;
            return reply;
        });
    };

    // The three event-line reads ignore any argument.
    add("iste", [m](const QByteArray&) { return SiteEventsLine(*m); });
    add("intw", [m](const QByteArray&) { return NetworkEventsLine(*m); });
    add("imsc", [m](const QByteArray&) { return MiscEventsLine(*m); });

    // A write: the argument checked, the model changed, one empty line back.
    auto write = [&add, m](const QByteArray& word, Kind kind, int maximum, std::function<void(int)> store) {
        add(word, [word, kind, maximum, store, m](const QByteArray& arg) -> QByteArray {
            // Every write that reaches here is logged, refused values included; dropped, garbled
            // and refused words are not logged.
            m->writes << QString::fromLatin1(word + " " + arg);
            int value = -1;
            switch (kind) {
            case Kind::Enable: value = enableArgument(arg); break;
            case Kind::Threshold: value = thresholdArgument(arg); break;
            case Kind::Target: value = targetArgument(arg); break;
            }
            // Values run from 0 to maximum, so a threshold of "1,000" is refused for a word whose
            // maximum is 900.
            if (value < 0 || value > maximum)
                return word + "?";
            store(value);
            return {};
        });
    };

    // The same word set is made for both sides, each word ending in 's' or 'n'. side() captures
    // the member pointer, so every stored handler reaches the model and not the loop.
    const struct {
        SimEventSide SimSetupModel::*side;
        char letter;
    } sides[2] = {{&SimSetupModel::site, 's'}, {&SimSetupModel::network, 'n'}};
    for (const auto& s : sides) {
        auto side = [m, p = s.side]() -> SimEventSide& { return m->*p; };
        auto w = [&s](const char* stem) { return QByteArray(stem) + s.letter; };
        const char* enableStems[5] = {"sl", "fl", "ya", "ba", "bz"};
        const char* alarmTargetStems[5] = {"nsl", "nfl", "nya", "nba", "nbz"};
        for (int i = 0; i < 5; ++i) {
            // Enable words add "e" after the letter: the site's first is "sls" + "e" = "slse", and
            // the network's first is "slne".
            write(w(enableStems[i]) + "e", Kind::Enable, 1, [side, i](int v) { side().enabled[i] = v; });
            write(w(alarmTargetStems[i]), Kind::Target, 7, [side, i](int v) { side().alarmTarget[i] = v; });
        }
        const char* lineStems[8] = {"l1e", "l1s", "l1u", "l10", "lhe", "lhs", "lhu", "lh0"};
        const char* lineTargetStems[8] = {"n1e", "n1s", "n1u", "n10", "nhe", "nhs", "nhu", "nh0"};
        for (int i = 0; i < 8; ++i) {
            // The first four words take up to 900 and the rest up to 3600: "l1es" accepts "900",
            // and "lhes" accepts "3,600".
            write(w(lineStems[i]), Kind::Threshold, i < 4 ? 900 : 3600, [side, i](int v) { side().line[i] = v; });
            write(w(lineTargetStems[i]), Kind::Target, 7, [side, i](int v) { side().lineTarget[i] = v; });
        }
        const char* pathStems[6] = {"p1e", "p1s", "p1u", "phe", "phs", "phu"};
        const char* pathTargetStems[6] = {"m1e", "m1s", "m1u", "mhe", "mhs", "mhu"};
        for (int i = 0; i < 6; ++i) {
            write(w(pathStems[i]), Kind::Threshold, i < 3 ? 900 : 3600, [side, i](int v) { side().path[i] = v; });
            write(w(pathTargetStems[i]), Kind::Target, 7, [side, i](int v) { side().pathTarget[i] = v; });
        }
    }

    // The hardware and call words come after the event words and are registered with setCommand
    // rather than setHandler.
    installHardwareAndCallWords(chain, index, m);
    installInterfaceCommands(chain, index);

    // These unit-wide words feed both the site line and the misc line: "eaie" sets the
    // external-alarm enable shown in both.
    write("eaie", Kind::Enable, 1, [m](int v) { m->externalAlarmEnabled = v; });
    write("cks1", Kind::Threshold, 3600, [m](int v) { m->clockSlipThreshold[0] = v; });
    write("cksh", Kind::Threshold, 3600, [m](int v) { m->clockSlipThreshold[1] = v; });
    write("ncs1", Kind::Target, 7, [m](int v) { m->clockSlipTarget[0] = v; });
    write("ncsh", Kind::Target, 7, [m](int v) { m->clockSlipTarget[1] = v; });
    write("npfe", Kind::Target, 7, [m](int v) { m->powerFailureTarget = v; });
    write("nemf", Kind::Target, 7, [m](int v) { m->memoryFullTarget = v; });
    write("neai", Kind::Target, 7, [m](int v) { m->externalAlarmTarget = v; });
}

} // namespace kvsim
