/*
 * Implements the simulated unit's command table and the chain that turns received bytes into paced
 * output. feed() builds a line from single characters and handles ESC, CR, lone LF and backspace.
 * On CR it hands the line to dispatch(), which logs it, handles "ignr" itself, otherwise asks the
 * active unit's handler, and wraps the answer with the prompt through reply(), where the fault
 * knobs apply. Bytes queued by sendRaw during a handler follow that reply, and pace() spreads the
 * command's output over the line's speed. A running stream lives in stream_, and the host reads it
 * through streamChunk().
 */
#include "sim/SimUnit.h"

namespace kvsim {

SimUnit::SimUnit(QByteArray name) : siteName(std::move(name))
{
    // The lambda holds this, so "site" answers with siteName as it stands at each call.
    setHandler("site", [this](const QByteArray&) { return siteName; });
}

// The explicit length keeps the leading NUL, at which a C-string constructor would stop.
const QByteArray SimUnit::NoReply("\0<no reply>", 11);

void SimUnit::setReply(const QByteArray& word, const QByteArray& reply)
{
    // A fixed reply, the same whether the command reads or writes.
    handlers_[word] = [reply](const std::optional<QByteArray>&) { return reply; };
}

void SimUnit::setHandler(const QByteArray& word, Handler handler)
{
    // A read and a write with an empty argument both reach a plain Handler as an empty argument.
    handlers_[word] = [h = std::move(handler)](const std::optional<QByteArray>& arg) {
        return h(arg.value_or(QByteArray()));
    };
}

void SimUnit::setCommand(const QByteArray& word, CommandHandler handler) { handlers_[word] = std::move(handler); }

void SimUnit::removeCommand(const QByteArray& word) { handlers_.remove(word); }

bool SimUnit::knows(const QByteArray& word) const { return handlers_.contains(word); }

QByteArray SimUnit::answer(const QByteArray& word, const QByteArray& arg)
{
    return answer(word, std::optional<QByteArray>(arg));
}

QByteArray SimUnit::answer(const QByteArray& word, const std::optional<QByteArray>& arg)
{
    auto it = handlers_.find(word);
    // An unknown word answers, for example, "xyzw?", which reply() then follows with the prompt.
    if (it == handlers_.end())
        return word + "?";
    return it.value()(arg);
}

SimChain::SimChain(int unitCount) { setUnitCount(unitCount); }

void SimChain::setUnitCount(int count)
{
    // The count is held to 1 through 8; units removed from the end lose their handlers, new ones
    // are named by position (the third is "KELVARA SITE 3"), and an active index past the end
    // falls back to the first unit.
    count = std::clamp(count, 1, 8);
    while (int(units_.size()) > count)
        units_.pop_back();
    while (int(units_.size()) < count)
        units_.push_back(std::make_unique<SimUnit>("KELVARA SITE " + QByteArray::number(int(units_.size()) + 1)));
    if (active_ >= count)
        active_ = 0;
}

QList<SimOutput> SimChain::reply(const QByteArray& text)
{
    // The knobs are checked in order, each ending the reply when it applies: silent sends nothing,
    // dropCount swallows one reply, endlessBytes replaces one reply with junk and no prompt,
    // garbling gives text.size() + 7 high-bit bytes before the prompt, and then the text is cut
    // into chunks.
    QList<SimOutput> out;
    if (knobs.silent)
        return out;
    if (knobs.dropCount > 0) {
        --knobs.dropCount;
        return out;
    }
    if (knobs.endlessBytes > 0) {
        QByteArray junk(knobs.endlessBytes, 'Z');
        knobs.endlessBytes = 0;
        out.append({junk, knobs.delayMs});
        return out;
    }
    QByteArray whole = text + Prompt;
    if (knobs.garbleCount > 0) {
        --knobs.garbleCount;
        QByteArray junk;
        for (int i = 0; i < text.size() + 7; ++i)
            junk += char(0x80 + (i * 37) % 0x7F);
        whole = junk + Prompt;
    }
    int chunk = knobs.splitChunk;
    int gap = knobs.chunkDelayMs;
    if (knobs.chunkOnce > 0) {
        // std::exchange clears chunkOnce, so it wins over splitChunk for this reply only.
        chunk = std::exchange(knobs.chunkOnce, 0);
        gap = knobs.chunkOnceDelayMs;
    }
    if (chunk <= 0) {
        out.append({whole, knobs.delayMs});
        return out;
    }
    // The first chunk waits delayMs and each later one the gap: 10 bytes in chunks of 4 go as 4, 4
    // and 2.
    for (int at = 0; at < whole.size(); at += chunk)
        out.append({whole.mid(at, chunk), at == 0 ? knobs.delayMs : gap});
    return out;
}

void SimChain::dispatch(const QByteArray& line, QList<SimOutput>& out)
{
    if (keepLog)
        commandLog << QString::fromLatin1(line);
    if (onCommand)
        onCommand(line);
    // The first four characters name the command, and an argument exists only when a space
    // follows: "winr" reads, "winr " writes an empty argument, and "winrX" reads with the extra
    // character dropped.
    const QByteArray word = line.left(4);
    // "word" reads; "word " + argument writes, even an empty argument.
    std::optional<QByteArray> arg;
    if (line.size() > 4 && line[4] == ' ')
        arg = line.mid(5);
    // Only a bare "ignr" is handled here, before any unit handler; it answers "1" and moves to the
    // next unit, or "0" at the last one, so later commands go to the new active unit.
    if (word == "ignr" && line.size() == 4) {
        // Pass the line on to the next unit of the chain when there is one.
        if (active_ + 1 < unitCount()) {
            ++active_;
            out += reply("1");
        } else {
            out += reply("0");
        }
        return;
    }
    const qsizetype from = out.size();
    // raw_ is cleared first, so only bytes that sendRaw queues during this command follow its
    // reply.
    raw_.clear();
    const QByteArray answer = unit(active_).answer(word, arg);
    // A NoReply answer sends no prompt now; the handler may have queued raw bytes or started a
    // stream instead.
    if (answer != SimUnit::NoReply)
        out += reply(answer);
    out += std::exchange(raw_, {});
    // Only this command's outputs, from `from` on, are paced, and its bytes plus the CR count as
    // the inbound time.
    pace(out, from, line.size() + 1);
}

void SimChain::sendRaw(const QByteArray& bytes, int delayMs, bool dropLine)
{
    raw_.append({bytes, delayMs, dropLine});
}

// Cuts the outputs from `from` on into pieces of about 5 ms of the line each,
// every piece due when the line would have carried it.
void SimChain::pace(QList<SimOutput>& out, qsizetype from, qsizetype inboundBytes) const
{
    const qint64 rate = knobs.paceBytesPerSecond;
    if (rate <= 0 || from >= out.size())
        return;
    // Pieces of rate / 200 bytes last about 5 ms, at least one byte, and ms() rounds to the
    // nearest millisecond: at 9600 bytes a second, pieces are 48 bytes and a 10-byte command takes
    // 1 ms to arrive.
    const qsizetype chunk = std::max<qint64>(1, rate / 200);
    auto ms = [rate](qint64 bytes) { return (bytes * 1000 + rate / 2) / rate; };
    QList<SimOutput> paced;
    int lead = knobs.turnaroundMs + int(ms(inboundBytes));
    if (knobs.turnaroundSpreadMs > 0) {
        // A fixed linear congruential step, so the spread repeats each run; the seed is mutable
        // because pace() is const.
        spreadSeed_ = spreadSeed_ * 1103515245u + 12345u;
        lead += int((spreadSeed_ >> 8) % quint32(knobs.turnaroundSpreadMs + 1));
    }
    for (qsizetype i = from; i < out.size(); ++i) {
        const SimOutput& o = out[i];
        qint64 sent = 0;
        // The delays are differences of cumulative rounded times, so rounding does not add up
        // across pieces; the `at == 0` test lets an empty output still give one piece, keeping its
        // delay and dropLine.
        for (qsizetype at = 0; at < o.bytes.size() || at == 0; at += chunk) {
            const qsizetype n = std::min<qsizetype>(chunk, o.bytes.size() - at);
            const qint64 before = ms(sent);
            sent += n;
            int delay = int(ms(sent) - before);
            // Only an output's first piece carries its own delay, and only the first output
            // carries the lead, which is zeroed after it.
            if (at == 0)
                delay += o.delayMs + lead;
            // dropLine moves to the last piece, so the line drops only after all the bytes are
            // out.
            const bool last = at + chunk >= o.bytes.size();
            paced.append({o.bytes.mid(at, n), delay, o.dropLine && last});
            if (o.bytes.isEmpty())
                break;
        }
        lead = 0;
    }
    out.resize(from);
    out += paced;
}

void SimChain::startStream(SimStream stream)
{
    stream_ = std::move(stream);
    ++streamsStarted;
}

QByteArray SimChain::streamChunk()
{
    // Without a stream the result is empty; a piece is asked for at least one byte.
    if (!stream_.next)
        return {};
    return stream_.next(std::max(1, knobs.streamChunkBytes));
}

QByteArray SimChain::answer(const QByteArray& bytes)
{
    QByteArray out;
    // The delays are dropped and the pieces joined, for callers that want the text only.
    for (const SimOutput& o : feed(bytes))
        out += o.bytes;
    return out;
}

QList<SimOutput> SimChain::feed(const QByteArray& bytes)
{
    if (keepArrivals)
        arrivals << bytes;
    QList<SimOutput> out;
    // The echo of what came in, sent ahead of any reply it brings.
    QByteArray echoed;
    auto echo = [&](const QByteArray& text) {
        if (knobs.echo)
            echoed += text;
    };
    auto flushEcho = [&] {
        if (!echoed.isEmpty())
            out.append({echoed, 0});
        echoed.clear();
    };
    // Bytes are taken one at a time, so a command may arrive split across several feeds; line_
    // keeps the partial line between calls.
    for (char c : bytes) {
        if (c == '\x1b') {
            // An ESC after a lone "~" also returns to the first unit. Any ESC drops the partial
            // line, stops babble and the stream, sends the stream's escaped pieces one stream pace
            // apart, then the prompt alone, all paced as one inbound byte.
            if (line_ == "~") {
                commandLog << "~<ESC>";
                active_ = 0;
            } else {
                commandLog << "<ESC>";
            }
            line_.clear();
            knobs.babbleMs = 0;
            const QList<QByteArray> tail = stream_.escaped ? stream_.escaped() : QList<QByteArray>();
            stream_ = {};
            flushEcho();
            const qsizetype from = out.size();
            for (const QByteArray& piece : tail)
                out.append({piece, streamPaceMs()});
            out += reply(QByteArray());
            pace(out, from, 1);
        } else if (c == '\r') {
            // The CR LF echo goes out before the reply; an empty line is echoed but dispatches
            // nothing.
            const QByteArray line = line_;
            line_.clear();
            echo("\r\n");
            flushEcho();
            if (!line.isEmpty())
                dispatch(line, out);
        } else if (c == '\n') {
            // Any LF met while the line is empty, one right after a CR included, goes to the
            // running stream's lineFeed, or else to the unit's nextPage, whose text gets the
            // prompt; an LF inside a typed line is ignored.
            if (line_.isEmpty()) {
                commandLog << "<LF>";
                flushEcho();
                if (stream_.next && stream_.lineFeed)
                    stream_.lineFeed();
                else if (unit(active_).nextPage)
                    out += reply(unit(active_).nextPage(QByteArray()));
            }
        } else if (c == '\b') {
            // Backspace takes the last character of the line being typed.
            if (!line_.isEmpty()) {
                line_.chop(1);
                echo("\b \b");
            }
        } else if (line_.size() < 4096) {
            line_ += c;
            echo(QByteArray(1, c));
        }
    }
    // Echo still pending when the chunk ends, such as typed characters, is sent last.
    flushEcho();
    return out;
}

} // namespace kvsim
