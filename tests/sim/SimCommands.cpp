#include "sim/SimCommands.h"

#include "sim/SimLogon.h"

#include <QHash>

namespace kvsim {

namespace {

QHash<const SimUnit*, std::shared_ptr<SimCommandsModel>>& models()
{
    static QHash<const SimUnit*, std::shared_ptr<SimCommandsModel>> all;
    return all;
}

const QList<QByteArray> PatternWords{"auto", "63", "127", "511", "2047", "2e15-1", "2e20-1", "qrss",
                                     "2e23-1", "all 0's", "1:7", "2 in 8", "3 in 24", "alt 1/0", "all 1's",
                                     "t1-daly"};
const QList<QByteArray> DwellWords{"CONTINUOUS", "15 SECONDS", "30 SECONDS", "60 SECONDS"};

QByteArray two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// "AA/BB/CC" or "AA:BB:CC" with each field within its range; false otherwise.
bool readTriple(const QByteArray& text, char separator, int (&out)[3], const int (&low)[3], const int (&high)[3])
{
    if (text.size() != 8 || text[2] != separator || text[5] != separator)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QByteArray field = text.mid(i * 3, 2);
        if (!std::isdigit(uchar(field[0])) || !std::isdigit(uchar(field[1])))
            return false;
        out[i] = field.toInt(&ok);
        if (!ok || out[i] < low[i] || out[i] > high[i])
            return false;
    }
    return true;
}

bool isRecord(const QByteArray& text)
{
    if (text.size() != 52)
        return false;
    for (char c : text)
        if (!std::isxdigit(uchar(c)))
            return false;
    return true;
}

QByteArray viewLine(int n)
{
    return two(n / 100 % 100) + two(n % 100) + " 14:30:" + two(n % 60) + " N SAPI 0 TEI 0 I  CALL PROCEEDING\r\n";
}

} // namespace

SimCommandsModel* unitCommands(SimUnit& unit) { return models().value(&unit).get(); }

void installUnitCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status)
{
    SimUnit& unit = chain.unit(index);
    auto m = std::make_shared<SimCommandsModel>();
    m->status = status;
    models()[&unit] = m;
    SimUnit* u = &unit;
    SimChain* c = &chain;

    // Every word goes through the refusal knob first.
    auto add = [&](const QByteArray& word, SimUnit::CommandHandler h) {
        unit.setCommand(word, [m, word, h](const std::optional<QByteArray>& arg) -> QByteArray {
            if (m->refuse.contains(word))
                return word + "?";
            return h(arg);
        });
    };

    add("date", [status](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return two(status->month) + "/" + two(status->day) + "/" + two(status->year);
        int v[3];
        if (!readTriple(*arg, '/', v, {1, 1, 0}, {12, 31, 99}))
            return "date?";
        status->month = v[0], status->day = v[1], status->year = v[2];
        return {};
    });
    add("time", [status](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return two(status->hour) + ":" + two(status->minute) + ":" + two(status->second);
        int v[3];
        if (!readTriple(*arg, ':', v, {0, 0, 0}, {23, 59, 59}))
            return "time?";
        status->hour = v[0], status->minute = v[1], status->second = v[2];
        return {};
    });

    add("pwrd", [u](const std::optional<QByteArray>& arg) -> QByteArray {
        SimProfile* p = unitProfile(*u);
        if (!p)
            return "pwrd?";
        if (!arg)
            return p->localPassword;
        p->localPassword = *arg; // "pwrd " clears it
        return {};
    });
    for (const QByteArray& word : {QByteArray("rmpw"), QByteArray("rmp2")}) {
        add(word, [u, word](const std::optional<QByteArray>& arg) -> QByteArray {
            SimProfile* p = unitProfile(*u);
            QByteArray* record = p ? (word == "rmpw" ? &p->record1 : &p->record2) : nullptr;
            // Older firmware knows neither word.
            if (!record || record->isEmpty() || (arg && !isRecord(*arg)))
                return word + "?";
            if (!arg)
                return *record;
            *record = *arg;
            return {};
        });
    }

    add("evnc", [u, status](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "evnc?";
        if (SimProfile* p = unitProfile(*u))
            p->events.clear();
        status->pendingEvents.clear();
        return {};
    });
    add("clrr", [status](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "clrr?";
        for (SimStatus::Counters& counters : status->counters) {
            counters.network.fill(0);
            counters.site.fill(0);
        }
        status->slips = 0;
        return {};
    });

    for (const char* word : {"skip", "nbcr", "sbcr"})
        add(word, [w = QByteArray(word)](const std::optional<QByteArray>& arg) -> QByteArray {
            return arg ? w + "?" : QByteArray();
        });
    add("capt", [m](const std::optional<QByteArray>&) -> QByteArray {
        ++m->captures;
        return {};
    });
    auto choice = [&](const QByteArray& word, QByteArray SimCommandsModel::*field, const QList<QByteArray>& words) {
        add(word, [m, word, field, words](const std::optional<QByteArray>& arg) -> QByteArray {
            if (!arg)
                return (*m).*field;
            if (!words.contains(*arg))
                return word + "?";
            (*m).*field = *arg;
            return {};
        });
    };
    choice("nbps", &SimCommandsModel::networkPattern, PatternWords);
    choice("sbps", &SimCommandsModel::sitePattern, PatternWords);
    choice("dwel", &SimCommandsModel::dwell, DwellWords);

    add("view", [m, c](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "view?";
        auto left = std::make_shared<int>(m->viewBytes);
        auto line = std::make_shared<int>(0);
        auto pending = std::make_shared<QByteArray>();
        c->startStream({[left, line, pending](int maxBytes) {
            while (pending->size() < maxBytes && *left > pending->size())
                *pending += viewLine((*line)++);
            const int n = std::min({maxBytes, *left, int(pending->size())});
            const QByteArray piece = pending->left(n);
            pending->remove(0, n);
            *left -= n;
            return piece;
        }});
        return SimUnit::NoReply;
    });
    add("vexp", [](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg || arg->size() != 4 || !std::all_of(arg->begin(), arg->end(), [](char ch) { return std::isdigit(uchar(ch)); }))
            return "vexp?";
        return "FRAME " + *arg + "\r\n  SAPI 0 C/R 0 TEI 0\r\n  Q.931 CALL PROCEEDING\r\n  Channel id: B1";
    });
}

} // namespace kvsim
