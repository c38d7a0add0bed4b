/*
 * Simulates a unit's network interface settings as a model per unit, kept in a static map keyed by
 * the unit's address and found again through interfaceModel. installInterfaceCommands registers a
 * handler for each interface word that reads the model, or checks a write with accepted and stages
 * it. "ipwr" or "wifw" later copies staged values into the model with apply. "ipin" reports the
 * addresses in use. Fault knobs on the model make handlers refuse words or drop the line through
 * the chain.
 */
#include "sim/SimInterface.h"

#include <QHash>
#include <memory>
#include <optional>

namespace kvsim {

namespace {

// The map holds a shared_ptr to each model, keeping it alive for the handlers, which capture only
// a raw pointer; installing again for a unit replaces its model.
QHash<const SimUnit*, std::shared_ptr<SimInterfaceModel>>& models()
{
    static QHash<const SimUnit*, std::shared_ptr<SimInterfaceModel>> all;
    return all;
}

bool dotted(const QByteArray& t)
{
    if (t.size() != 15)
        return false;
    for (int i = 0; i < 15; ++i)
        if (i % 4 == 3 ? t[i] != '.' : !std::isdigit(uchar(t[i])))
            return false;
    return true;
}

// "a.b.c.d" without leading zeros, as the unit's "ipin" lines have them.
QByteArray plain(const QByteArray& t)
{
    QList<QByteArray> groups = t.split('.');
    for (QByteArray& g : groups)
        g = QByteArray::number(g.toInt());
    return groups.join('.');
}

bool hex(const QByteArray& t)
{
    // An empty string passes, which lets "wepk" take an empty key.
    for (char c : t)
        if (!std::isxdigit(uchar(c)))
            return false;
    return true;
}

// The stored form a write takes, or nullopt when the unit refuses it.
std::optional<QByteArray> accepted(const QByteArray& word, const QByteArray& arg)
{
    if (word == "ipad" || word == "mask" || word == "gate")
        return dotted(arg) ? std::optional(arg) : std::nullopt;
    if (word == "port") {
        // toInt parses decimal, so a hex letter makes it 0 and the write is refused; "08080" is
        // stored as "8080" and read back padded as "08080".
        const int v = arg.toInt();
        return arg.size() == 5 && hex(arg) && v >= 1 && v <= 65535 ? std::optional(QByteArray::number(v))
                                                                   : std::nullopt;
    }
    if (word == "dhcp" || word == "srvr")
        return arg == "enable" ? std::optional<QByteArray>("1")
            : arg == "disable" ? std::optional<QByteArray>("0")
                               : std::nullopt;
    if (word == "scur") {
        // Stored as the index: "wep128" is kept as 2 and read back in uppercase hexadecimal.
        const int i = QList<QByteArray>{"none", "wep64", "wep128"}.indexOf(arg);
        return i < 0 ? std::nullopt : std::optional(QByteArray::number(i));
    }
    if (word == "ssid")
        return arg.size() <= 32 ? std::optional(arg) : std::nullopt;
    if (word == "wepk")
        return (arg.size() == 10 || arg.size() == 26 || arg.isEmpty()) && hex(arg) ? std::optional(arg)
                                                                                  : std::nullopt;
    // Any other word, "maca" included, has no accepted write form.
    return std::nullopt;
}

void apply(SimInterfaceModel& m)
{
    for (auto it = m.staged.begin(); it != m.staged.end(); ++it) {
        const QByteArray& w = it.key();
        const QByteArray& v = it.value();
        // Staged values are already in accepted's stored form, so numeric words only need toInt
        // here.
        if (w == "ipad") m.ipad = v;
        else if (w == "mask") m.mask = v;
        else if (w == "gate") m.gate = v;
        else if (w == "port") m.port = v.toInt();
        else if (w == "dhcp") m.dhcp = v.toInt();
        else if (w == "srvr") m.srvr = v.toInt();
        else if (w == "scur") m.scur = v.toInt();
        else if (w == "ssid") m.ssid = v;
        else if (w == "wepk") m.wepk = v;
    }
    // Cleared so a later apply carries only writes made after this one.
    m.staged.clear();
}

} // namespace

// Returns null for a unit whose interface commands were never installed.
SimInterfaceModel* interfaceModel(SimUnit& unit) { return models().value(&unit).get(); }

void installInterfaceCommands(SimChain& chain, int index)
{
    SimUnit& unit = chain.unit(index);
    auto model = std::make_shared<SimInterfaceModel>();
    models()[&unit] = model;
    SimInterfaceModel* m = model.get();
    SimChain* c = &chain;

    auto read = [m](const QByteArray& word) -> QByteArray {
        if (word == "ipad") return m->ipad;
        if (word == "mask") return m->mask;
        if (word == "gate") return m->gate;
        if (word == "port") return QByteArray::number(m->port).rightJustified(5, '0');
        if (word == "dhcp") return QByteArray::number(m->dhcp);
        if (word == "srvr") return QByteArray::number(m->srvr);
        if (word == "scur") return QByteArray::number(m->scur, 16).toUpper();
        if (word == "maca") return m->maca;
        if (word == "ssid") return m->ssid;
        // Any word not matched above gets the WEP key; only the listed words reach this lambda.
        return m->wepk;
    };
    for (const char* w : {"ipad", "mask", "gate", "port", "dhcp", "srvr", "scur", "maca", "ssid", "wepk"}) {
        const QByteArray word = w;
        unit.setCommand(word, [m, c, word, read](const std::optional<QByteArray>& arg) -> QByteArray {
            if (arg)
                m->writes << QString::fromLatin1(word + " " + *arg);
            // The refuse knob is checked before anything else, and "maca" accepts no write.
            if (m->refuse.contains(word) || (arg && word == "maca"))
                return word + "?";
            if (!arg)
                return read(word);
            const std::optional<QByteArray> v = accepted(word, *arg);
            if (!v)
                return word + "?";
            m->staged[word] = *v;
            // The write stays staged, then the chain sends nothing with the line-drop flag, and
            // NoReply keeps the handler's own answer back.
            if (word == m->dropOnWrite) {
                c->sendRaw(QByteArray(), 0, true);
                return SimUnit::NoReply;
            }
            if (word == m->dropAfterReplyTo) {
                // Here the chain sends the prompt with the line-drop flag, so the answer and the
                // drop go out together.
                c->sendRaw(Prompt, 0, true);
                return SimUnit::NoReply;
            }
            // An empty answer for an accepted write.
            return {};
        });
    }
    unit.setCommand("ipin", [m](const std::optional<QByteArray>& arg) -> QByteArray {
        // "ipin" is read-only.
        if (arg || m->refuse.contains("ipin"))
            return "ipin?";
        // With dhcp at 1 the addresses come from the dhcp fields, otherwise from the stored ones
        // without leading zeros.
        const bool automatic = m->dhcp == 1;
        QList<QByteArray> lines{"INTERFACE: UP",
                                "IP ADDRESS: " + (automatic ? m->dhcpAddress : plain(m->ipad)) + " (IN USE)",
                                "SUBNET MASK: " + (automatic ? m->dhcpMask : plain(m->mask)) + " (IN USE)",
                                "GATEWAY: " + (automatic ? m->dhcpGateway : plain(m->gate)) + " (IN USE)"};
        if (m->ipinThreeLines)
            lines.removeLast();
        return lines.join("\r\n");
    });
    for (const char* w : {"ipwr", "wifw"}) {
        const QByteArray word = w;
        unit.setCommand(word, [m, c, word](const std::optional<QByteArray>& arg) -> QByteArray {
            // The apply word is logged even when it is refused below.
            m->writes << QString::fromLatin1(word);
            if (arg || m->refuse.contains(word))
                return word + "?";
            // Either word applies every staged write, whatever kind it is.
            apply(*m);
            if (m->dropOnApply) {
                c->sendRaw(QByteArray(), 0, true);
                return SimUnit::NoReply;
            }
            return {};
        });
    }
}

} // namespace kvsim
