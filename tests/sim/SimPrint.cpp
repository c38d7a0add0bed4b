#include "sim/SimPrint.h"

#include "sim/SimLive.h"

#include <QDeadlineTimer>
#include <QHash>
#include <utility>

namespace kvsim {

namespace {

QHash<SimUnit*, std::shared_ptr<SimPrintModel>>& models()
{
    static QHash<SimUnit*, std::shared_ptr<SimPrintModel>> m;
    return m;
}

QByteArray two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

SimStream listingStream(std::shared_ptr<SimPrintModel> m, int frames, bool expanded)
{
    struct Listing {
        QList<QByteArray> lines;  // the lines of the frame being listed
        int frame = 0;
        QByteArray pending;
        int onPage = 0;
        bool waiting = false;
        bool earlyLineFeed = false;
        bool finished = false;
        bool stalled = false;     // the stall came (once a listing)
        QDeadlineTimer quietUntil{QDeadlineTimer::Forever};
        bool quiet() const { return stalled && !finished && !quietUntil.hasExpired(); }
    };
    auto v = std::make_shared<Listing>();
    ++m->listingsStarted;
    m->linesSent = 0;
    m->pagesWaited = 0;
    m->lineFeeds = 0;
    m->ended = false;

    // The next line with its CR LF; empty once the frames are all listed.
    auto nextLine = [m, v, frames, expanded]() -> QByteArray {
        if (v->lines.isEmpty() && v->frame < frames) {
            v->lines = expanded ? SimPrintModel::expandedBlock(v->frame) : QList<QByteArray>{SimPrintModel::condensedLine(v->frame)};
            ++v->frame;
        }
        if (v->lines.isEmpty())
            return {};
        QByteArray line = v->lines.takeFirst();
        if (v->lines.isEmpty() && v->frame >= frames)
            line += m->lastLineTail;
        ++m->linesSent;
        return line + "\r\n";
    };

    // One line (or its part) of the listing, or empty while it waits or is quiet.
    auto nextPiece = [m, v, nextLine]() -> QByteArray {
        if (v->waiting || v->quiet())
            return {};
        if (v->pending.isEmpty() && !v->finished) {
            if (m->pageLines > 0 && v->onPage >= m->pageLines) {
                v->onPage = 0;
                if (!v->earlyLineFeed) {
                    v->waiting = true;
                    ++m->pagesWaited;
                    return {};
                }
                v->earlyLineFeed = false;
            }
            if (!v->stalled && m->stallAfterLines >= 0 && m->linesSent >= m->stallAfterLines) {
                v->stalled = true;
                if (m->stallMs < 0)
                    v->finished = true; // quiet from here on
                else
                    v->quietUntil.setRemainingTime(m->stallMs);
                return {};
            }
            v->pending = nextLine();
            if (v->pending.isEmpty()) {
                v->pending = ">";
                v->finished = true;
                m->ended = true;
            } else {
                ++v->onPage;
            }
        }
        qsizetype n = v->pending.size();
        if (m->splitCrLf && n >= 2 && v->pending.endsWith("\r\n"))
            n -= 1; // the LF goes with the next piece
        const QByteArray piece = v->pending.left(n);
        v->pending.remove(0, n);
        return piece;
    };

    SimStream s;
    s.next = [m, nextPiece](int maxBytes) -> QByteArray {
        QByteArray out = nextPiece();
        while (m->fullPieces && !out.isEmpty() && out.size() < maxBytes) {
            const QByteArray more = nextPiece();
            if (more.isEmpty())
                break;
            out += more;
        }
        return out;
    };
    s.waiting = [v] { return v->waiting || v->quiet(); };
    s.lineFeed = [m, v] {
        ++m->lineFeeds;
        if (v->waiting)
            v->waiting = false;
        else
            v->earlyLineFeed = true;
    };
    s.escaped = [m, v, nextLine] {
        QList<QByteArray> tail;
        if (m->linesAfterEscape <= 0 || v->finished)
            return tail;
        if (!v->pending.isEmpty())
            tail << std::exchange(v->pending, QByteArray());
        for (int i = 0; i < m->linesAfterEscape; ++i) {
            const QByteArray line = nextLine();
            if (line.isEmpty())
                break;
            tail << line;
        }
        return tail;
    };
    return s;
}

} // namespace

QByteArray SimPrintModel::condensedLine(int index)
{
    return QByteArray::number(index + 1).rightJustified(5, '0') + (index % 2 ? " S " : " N ") + "14:30:" +
           two(index % 60) + ".125 SAPI 0 TEI 0 I  " + (index % 3 == 0 ? "SETUP" : "CALL PROCEEDING");
}

QList<QByteArray> SimPrintModel::expandedBlock(int index)
{
    const QByteArray n = QByteArray::number(index + 1).rightJustified(5, '0');
    return {"FRAME: " + n + "  14:30:" + two(index % 60) + ".125", "L2: SAPI 0 C/R 0 TEI 0 I-FRAME",
            "I08: Call Reference", "     Value: " + QByteArray::number(index % 128), ""};
}

SimPrintModel* unitPrint(SimUnit& unit) { return models().value(&unit).get(); }

void installPrintCommands(SimChain& chain, int index)
{
    SimUnit& unit = chain.unit(index);
    auto m = std::make_shared<SimPrintModel>();
    models()[&unit] = m;
    SimChain* c = &chain;
    SimUnit* u = &unit;
    for (const QByteArray& word : {QByteArray("prnc"), QByteArray("prne")}) {
        const bool expanded = word == "prne";
        unit.setCommand(word, [m, c, u, word, expanded](const std::optional<QByteArray>& arg) -> QByteArray {
            if (arg || m->refuse.contains(word))
                return word + "?";
            int frames = m->frames;
            if (frames < 0) {
                const SimLiveModel* live = unitLive(*u);
                frames = live ? int(live->pri.frames) : 0;
            }
            c->startStream(listingStream(m, frames, expanded));
            return SimUnit::NoReply;
        });
    }
}

} // namespace kvsim
