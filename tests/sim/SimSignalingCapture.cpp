/*
 * Simulates the unit's signaling capture to its flash drive, keeping one SimSignalingCaptureModel
 * per unit in a registry keyed by the unit's address. "sigm" sets a mask of 16 hex digits choosing
 * channels per side, and "sigc" starts a capture only while a drive is present, setting status
 * flag 0x20 and the drive's recordingSignaling. While capturing, every status poll is one second:
 * it changes channel nibbles in turn and records a snapshot for each change on an enabled channel.
 * "sigs", the drive's stopSignaling or the drive removal knob ends the capture through one shared
 * finish step, which writes the records to the next free file when the drive is still present.
 */
#include "sim/SimSignalingCapture.h"

#include "sim/SimLogon.h"

#include <QHash>

namespace kvsim {

namespace {

QHash<const SimUnit*, std::shared_ptr<SimSignalingCaptureModel>>& models()
{
    static QHash<const SimUnit*, std::shared_ptr<SimSignalingCaptureModel>> all;
    return all;
}

// At least two digits; larger values, such as 100 hours, keep all their digits.
QByteArray two(int value) { return QByteArray::number(value).rightJustified(2, '0'); }

bool isMask(const QByteArray& text)
{
    // Exactly 16 hexadecimal digits in either case: four bytes per side.
    if (text.size() != 16)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

QByteArray framingText(SimUnit& unit, const SimStatus& status)
{
    const SimProfile* p = unitProfile(unit);
    // Four characters each: "MFAS" for an E1 profile, otherwise "  SF" for framing code 1 and "
    // ESF" for any other.
    if (p && p->options.startsWith("01"))
        return "MFAS";
    return status.framingCode == 1 ? "  SF" : " ESF";
}

// The next free "KVB_nnnn.DAT" of the drive.
QByteArray nextFileName(const SimFlash& flash)
{
    // The lowest free number from 1: with KVB_0001.DAT and KVB_0002.DAT on the drive this gives
    // KVB_0003.DAT.
    for (int n = 1;; ++n) {
        const QByteArray name = "KVB_" + QByteArray::number(n).rightJustified(4, '0') + ".DAT";
        if (!flash.file(name))
            return name;
    }
}

} // namespace

bool SimSignalingCaptureModel::enabled(int side, int channel) const
{
    if (!isMask(mask) || channel < 1 || channel > 30)
        return false;
    // A malformed mask enables nothing. Side 0 uses bytes 0 to 3, side 1 bytes 4 to 7; channels 1
    // to 24 fill bytes 0 to 2 from bit 0, channels 25 to 30 bits 0 to 5 of byte 3. Channel 10 on
    // side 1 is byte 5, bit 1.
    const int byte = 4 * side + (channel <= 24 ? (channel - 1) / 8 : 3);
    const int bit = channel <= 24 ? (channel - 1) % 8 : channel - 25;
    return mask.mid(2 * byte, 2).toInt(nullptr, 16) & (1 << bit);
}

QList<QByteArray> SimSignalingCaptureModel::statusLines() const
{
    const int s = elapsedSeconds;
    // 3725 seconds gives "01:02:05".
    const QByteArray elapsed = two(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
    const QByteArray count = countNotHex
        ? QByteArray("ZZ")
        : QByteArray::number(qulonglong(records.size()), 16).toUpper().rightJustified(4, '0');
    return {elapsed, count};
}

SimSignalingCaptureModel* unitSignalingCapture(SimUnit& unit) { return models().value(&unit).get(); }

void installSignalingCaptureCommands(SimChain& chain, int index, std::shared_ptr<SimStatus> status,
                                     std::shared_ptr<SimFlash> flash)
{
    SimUnit& unit = chain.unit(index);
    auto m = std::make_shared<SimSignalingCaptureModel>();
    models()[&unit] = m;
    SimUnit* u = &unit;
    // The status and the drive hold this model through their handlers: plain
    // and weak holds back keep them from keeping each other alive.
    SimStatus* st = status.get();
    std::weak_ptr<SimFlash> weakFlash = flash;
    {
        const SimProfile* p = unitProfile(unit);
        m->channels = p && p->options.startsWith("01") ? 30 : 24;
    }
    SimSignalingCaptureModel* model = m.get();
    model->drive = flash;

    // Ends the capture; a drive still present gets the file.
    auto finish = [model, u, st, weakFlash]() -> bool {
        // False when nothing was running, so a second stop does nothing.
        if (!model->capturing)
            return false;
        model->capturing = false;
        ++model->capturesStopped;
        st->statusFlags &= ~0x20;
        const std::shared_ptr<SimFlash> drive = weakFlash.lock();
        // Without the drive object or a present drive the capture still stops and is counted, but
        // no file is written.
        if (!drive)
            return true;
        drive->recordingSignaling = false;
        if (!drive->present)
            return true;
        model->lastFileName = nextFileName(*drive);
        // The file carries the site name, the framing text and the records, dated by the capture
        // start.
        drive->files << SimFlashFile{model->lastFileName,
                                     kv::sigtestgen::File(u->siteName, framingText(*u, *st), model->records),
                                     model->startTime, model->startDate, false};
        return true;
    };
    if (flash)
        flash->stopSignaling = finish;

    const auto before = status->applicationLines;
    status->applicationLines = [model, finish, weakFlash, before](int mode) -> QList<QByteArray> {
        // The wrapped handler always runs, so its per-poll effects still happen.
        QList<QByteArray> lines = before ? before(mode) : QList<QByteArray>();
        if (model->capturing) {
            // Every poll while capturing, whatever the application, counts as one second.
            ++model->elapsedSeconds;
            for (int i = 0; i < model->changesPerPoll; ++i) {
                const int n = model->changesMade++;
                // Change n hits channel n mod channels + 1; the network nibble steps by 1 and the
                // site by 5, mod 16.
                const int c = n % model->channels + 1;
                auto& network = model->nibbles[0][c - 1];
                auto& site = model->nibbles[1][c - 1];
                network = std::uint8_t((network + 1) % 16);
                site = std::uint8_t((site + 5) % 16);
                // Nibbles change on every channel, but only channels enabled on either side leave
                // a record.
                if (!model->enabled(0, c) && !model->enabled(1, c))
                    continue;
                kv::sigtestgen::Event e;
                // At second 2 the poll's second change is stamped 2000 - 700 + 37 = 1337 ms.
                e.time = model->elapsedSeconds * 1000 - 700 + i * 37;
                for (int k = 0; k < 30; ++k) {
                    e.network[k] = model->nibbles[0][k];
                    e.site[k] = model->nibbles[1][k];
                }
                model->records << e;
            }
            // The drive is marked absent before finishing, so this capture ends without a file.
            if (model->removeDriveAfterPolls >= 0 && model->elapsedSeconds >= model->removeDriveAfterPolls) {
                if (const std::shared_ptr<SimFlash> drive = weakFlash.lock()) {
                    drive->present = false;
                    drive->updateStatus();
                }
                finish();
            }
        }
        // Application 4 takes this model's elapsed time and count in place of the wrapped lines.
        if (mode == 4)
            return model->statusLines();
        return lines;
    };

    u->setCommand("sigm", [model](const std::optional<QByteArray>& arg) -> QByteArray {
        if (!arg)
            return model->shortMaskReply ? model->mask.left(15) : model->mask;
        if (!isMask(*arg))
            return "sigm?";
        model->mask = arg->toUpper();
        return {};
    });
    u->setCommand("sigc", [model, st, weakFlash](const std::optional<QByteArray>& arg) -> QByteArray {
        const std::shared_ptr<SimFlash> drive = weakFlash.lock();
        if (arg || !drive || !drive->present)
            return "sigc?";
        // With neverConfirm or a running capture: an empty reply and no change.
        if (model->neverConfirm || model->capturing)
            return {};
        model->capturing = true;
        ++model->capturesStarted;
        model->elapsedSeconds = 0;
        model->records.clear();
        // The start comes from the status clock, its year offset by 2000.
        model->startDate = FatDate(2000 + st->year, st->month, st->day);
        model->startTime = FatTime(st->hour, st->minute, st->second);
        drive->recordingSignaling = true;
        st->statusFlags |= 0x20;
        return {};
    });
    u->setCommand("sigs", [model, finish](const std::optional<QByteArray>& arg) -> QByteArray {
        if (arg)
            return "sigs?";
        // With neverConfirm the capture keeps running; the reply is empty either way, even when
        // nothing was running.
        if (!model->neverConfirm)
            finish();
        return {};
    });
    (void)chain;
}

} // namespace kvsim
