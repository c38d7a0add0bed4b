#pragma once
// A simulated Kelvara II unit (and a daisy chain of up to eight of them) that
// speaks the unit's command protocol: four-letter commands ended by CR, replies
// ended by the prompt CR LF ">", "~" ESC back to the prompt, ESC answered with
// the prompt, "ignr" passing the line on along the chain.
//
// This file holds the protocol only; SimHost carries it over TCP and a pty.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace kvsim {

inline const QByteArray Prompt("\r\n>");

class SimUnit {
public:
    explicit SimUnit(QByteArray siteName = "KELVARA SITE 1");

    // A command handler gets the argument (the text after "word "; empty when
    // none) and returns the reply text without the prompt.
    using Handler = std::function<QByteArray(const QByteArray& arg)>;
    // A handler that tells a read ("word" CR: no argument) from a write
    // ("word " + argument CR, the argument possibly empty).
    using CommandHandler = std::function<QByteArray(const std::optional<QByteArray>& arg)>;
    // Returned by a handler that answers later (a stream): nothing is sent now.
    static const QByteArray NoReply;

    void setReply(const QByteArray& word, const QByteArray& reply);
    void setHandler(const QByteArray& word, Handler handler);
    void setCommand(const QByteArray& word, CommandHandler handler);
    void removeCommand(const QByteArray& word);
    bool knows(const QByteArray& word) const;
    // The handler of the word (empty when none), so a later one can hand on to it.
    CommandHandler command(const QByteArray& word) const { return handlers_.value(word); }
    // Reply to a command; an unknown word is refused with word + "?".
    QByteArray answer(const QByteArray& word, const QByteArray& arg);
    QByteArray answer(const QByteArray& word, const std::optional<QByteArray>& arg);

    QByteArray siteName;
    // Called for a lone LF (next page of a listing); empty when there is none.
    Handler nextPage;

private:
    QMap<QByteArray, CommandHandler> handlers_;
};

// Fault knobs: how the next replies go wrong.
struct SimKnobs {
    int splitChunk = 0;     // send replies in chunks of this many bytes (0: whole)
    int chunkDelayMs = 0;   // pause between chunks
    int chunkOnce = 0;      // the next reply alone comes in chunks of this many bytes...
    int chunkOnceDelayMs = 0; // ...this far apart
    int delayMs = 0;        // pause before a reply
    int dropCount = 0;      // the next n commands get no reply at all
    int garbleCount = 0;    // the next n replies are replaced by junk (prompt kept)
    bool silent = false;    // the unit answers nothing
    int endlessBytes = 0;   // the next reply is this much junk with no prompt
    bool echo = false;      // every received character is echoed, as a terminal would see it
    int babbleMs = 0;       // a chunk every this many ms until ESC (SimHost::startBabble)
    QByteArray babbleChunk = "BABBLE ";
    // Streams (a listing the unit sends until ESC): one chunk every
    // streamPaceTicks program ticks (250 ms each; 0: every millisecond), of at
    // most streamChunkBytes.
    int streamPaceTicks = 1;
    int streamChunkBytes = 4096;
    // The line's speed: every reply goes out at this many bytes a second
    // (0: at once), after the command's own bytes have come in at that speed
    // and a further turnaroundMs.
    int paceBytesPerSecond = 0;
    int turnaroundMs = 0;
    // A further turnaround of 0 to this many ms, drawn anew for every reply
    // from a fixed sequence (a line whose delay wanders, the same each run).
    int turnaroundSpreadMs = 0;
    int streamPaceMs = 0;   // when above 0: one chunk every this many ms, in place of the ticks
    // The host's thread is held up this long while it queues the pieces of a
    // reply (once a reply, halfway through), as on a loaded machine.
    int hostStallMs = 0;
};

// Output the unit sends on its own, paced, until it is done or an ESC arrives.
// next() returns the next piece, empty when the stream has ended (the unit then
// waits for ESC without a prompt).
struct SimStream {
    std::function<QByteArray(int maxBytes)> next;
    // A paged stream: true while it waits for a lone LF before its next page
    // (next() returns empty meanwhile, but the stream has not ended).
    std::function<bool()> waiting = {};
    // A lone LF received while the stream runs.
    std::function<void()> lineFeed = {};
    // The pieces the unit still sends once an ESC stopped the stream, ahead
    // of its prompt (output already on its way), one stream pace apart.
    std::function<QList<QByteArray>()> escaped = {};
};

struct SimOutput {
    QByteArray bytes;
    int delayMs = 0;
    bool dropLine = false; // the line is dropped once these bytes are out
};

class SimChain {
public:
    explicit SimChain(int unitCount = 1);

    SimUnit& unit(int index) { return *units_[index]; }
    int unitCount() const { return int(units_.size()); }
    void setUnitCount(int count);
    int activeUnit() const { return active_; }

    // Feeds received bytes; returns what to send back, in order.
    QList<SimOutput> feed(const QByteArray& bytes);
    // Feeds received bytes; returns all that goes back, joined.
    QByteArray answer(const QByteArray& bytes);

    SimKnobs knobs;
    // Everything received, one entry a command: "vers", "winr 00", "<ESC>",
    // "~<ESC>", "<LF>".
    QStringList commandLog;
    // Told of every command line as it is taken (in the chain's thread, under
    // its lock), whether or not the log is kept.
    std::function<void(const QByteArray& line)> onCommand;

    // Starts a paced stream on the line the current command came in on; an ESC
    // ends it (and is answered with the prompt). The host polls streamChunk().
    void startStream(SimStream stream);
    bool streaming() const { return bool(stream_.next); }
    // The running stream waits for a lone LF (its host keeps asking for pieces).
    bool streamWaiting() const { return stream_.next && stream_.waiting && stream_.waiting(); }
    // Milliseconds between two pieces of a stream.
    int streamPaceMs() const { return knobs.streamPaceMs > 0 ? knobs.streamPaceMs : std::max(1, knobs.streamPaceTicks * 250); }
    // The next piece of the running stream (empty when none or ended).
    QByteArray streamChunk();
    // Counts streams started, so the host knows a new one began.
    int streamsStarted = 0;
    // Every received chunk as it arrived.
    QList<QByteArray> arrivals;
    // Keep every received chunk in arrivals and every command in commandLog
    // (a long download turns them off).
    bool keepArrivals = true;
    bool keepLog = true;

    // From a command handler that returned SimUnit::NoReply: bytes to send
    // as they are (no prompt added), after delayMs, then perhaps the line dropped.
    void sendRaw(const QByteArray& bytes, int delayMs = 0, bool dropLine = false);

private:
    void pace(QList<SimOutput>& out, qsizetype from, qsizetype inboundBytes) const;

    QList<SimOutput> reply(const QByteArray& text);
    void dispatch(const QByteArray& line, QList<SimOutput>& out);

    std::vector<std::unique_ptr<SimUnit>> units_;
    int active_ = 0;
    QByteArray line_;
    SimStream stream_;
    QList<SimOutput> raw_;
    mutable quint32 spreadSeed_ = 12345;
};

} // namespace kvsim
