/*
 * Simulates the unit's flash drive as a list of files plus a queue of planned faults for each
 * word, with one answer method that every installed handler calls with its word and argument.
 * answer uses up a queued fault first, then checks whether the drive is present, and otherwise
 * builds the reply from the files, the listing knobs and the recording flags, which it can also
 * change: pris and sigt add files and fdel removes one. Listings come back whole, or piece by
 * piece through the chain's stream when streamListing is set and a chain is wired.
 * installFlashDrive wires the chain and status before it registers the handlers.
 */
#include "sim/SimFlash.h"

#include "livetests/SignalingCaptureGenerator.h"
#include "results/SavedResultsGenerator.h"

#include "pricapture/PriCaptureGenerator.h"

namespace kvsim {

namespace {

// Two upper-case hex digits of the low byte only: 0x1A3 gives "A3" and 5 gives "05".
QByteArray hex2(int value) { return QByteArray::number(value & 0xFF, 16).toUpper().rightJustified(2, '0'); }

// Twelve zero-padded upper-case hex digits of the low 48 bits, as the idde capacity and free-space
// lines show them.
QByteArray hex12(std::int64_t value)
{
    return QByteArray::number(qulonglong(value) & 0xFFFFFFFFFFFFull, 16).toUpper().rightJustified(12, '0');
}

// Deterministic filler bytes from a 32-bit shift-and-xor generator started from seed, so the same
// seed always yields the same audio content.
QByteArray pattern(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    std::uint32_t x = 2463534242u + std::uint32_t(seed);
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

// The generated lines of a listing: the names, then the long other lines.
QByteArray generatedLine(int index, int names)
{
    // Indices past the name lines become NOTES lines padded to exactly 1000 characters plus CRLF,
    // numbered again from 0.
    if (index >= names)
        return ("NOTES" + QByteArray::number(index - names)).leftJustified(1000, ' ') + "\r\n";
    return GeneratedNameLine(index);
}

} // namespace

QByteArray GeneratedNameLine(int index, const char* kind)
{
    // From "A000" on, so no generated name is one of the drive's own files.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr int ids = 36 * 36 * 36 * 36;
    QByteArray id(4, '0');
    // The index is offset by 10*36^3, so index 0 reads "A000" and index 37 reads "A011"; base-36
    // digits are filled from the right, and the ids repeat after 1,679,616 indices.
    for (int i = 3, value = (index + 10 * 36 * 36 * 36) % ids; i >= 0; --i, value /= 36)
        id[i] = digits[value % 36];
    return "KVA_" + id + kind + "\r\n";
}

std::uint16_t FatTime(int hour, int minute, int second)
{
    // FAT packing puts the hour in bits 11-15, the minute in bits 5-10 and the seconds halved in
    // bits 0-4: 11:27:20 gives (11<<11)|(27<<5)|10 = 23402.
    return std::uint16_t((hour << 11) | (minute << 5) | (second / 2));
}

std::uint16_t FatDate(int year, int month, int day)
{
    // The year counted from 1980 goes in bits 9-15, the month in 5-8 and the day in 0-4: 22
    // September 2011 gives (31<<9)|(9<<5)|22 = 16182.
    return std::uint16_t(((year - 1980) << 9) | (month << 5) | day);
}

SimFlash::SimFlash()
{
    using namespace kv::pri::testgen;
    auto add = [this](const QByteArray& name, const QByteArray& content, int month, int day, int hour, int minute,
                      int second) {
        // Files are appended in this order, which is also the order fdir lists them in.
        files << SimFlashFile{name, content, FatTime(hour, minute, second), FatDate(2011, month, day), false};
    };
    add("KVA_0002.DAT", CaptureFile("KELVARA SITE 1", Generate(2, 40)), 9, 22, 11, 27, 20);
    add("KVA_0002.AU", pattern(6000, 2), 9, 22, 11, 27, 22);
    add("KVB_0001.DAT", kv::sigtestgen::File("KELVARA SITE 1", " ESF", kv::sigtestgen::Events(40)), 3, 14, 9, 5, 0);
    add("KVA_0001.DAT", CaptureFile("KELVARA SITE 1", Generate(1, 25)), 9, 21, 8, 0, 0);
    add("KVA_0001.AU", pattern(1280, 1), 9, 21, 8, 0, 2);
    add("KVC_0001.DAT", kvtest::BuildSavedResults(kvtest::SimSavedResultsSpec()), 1, 2, 23, 59, 58);
    add("README.TXT", "Kelvara II flash drive\r\n", 1, 1, 0, 0, 0);
    // The directory has no content, so it adds nothing to usedBytes, file() skips it, and the
    // listing's file count leaves it out.
    files << SimFlashFile{"LOGS", {}, FatTime(0, 0, 0), FatDate(2011, 1, 1), true};
}

void SimFlash::failNext(const QByteArray& word, const QByteArray& reply, int count)
{
    // Each call appends count entries, so faults queued earlier for the same word are answered
    // first.
    for (int i = 0; i < count; ++i)
        faults_[word] << Fault{reply, false};
}

void SimFlash::silenceNext(const QByteArray& word, int count)
{
    for (int i = 0; i < count; ++i)
        faults_[word] << Fault{{}, true};
}

std::int64_t SimFlash::usedBytes() const
{
    std::int64_t used = 0;
    // Only stored contents count; generated listing names and the on-demand 4096-byte file add
    // nothing.
    for (const SimFlashFile& f : files)
        used += f.content.size();
    return used;
}

const SimFlashFile* SimFlash::file(const QByteArray& name) const
{
    // Directories never match, so fdat, fsiz and fdel on a directory name answer FN.
    for (const SimFlashFile& f : files)
        if (f.name == name && !f.directory)
            return &f;
    return nullptr;
}

QByteArray SimFlash::statusCharacters() const
{
    // With the drive absent every character reads 0, even if a recording or scan flag is still
    // set.
    if (!present)
        return "000000";
    QByteArray s = "100000";
    if (recordingPri)
        s[1] = '1';
    if (recordingSignaling)
        s[2] = '1';
    if (scanningFreeSpace)
        s[4] = '1';
    if (busy)
        s[5] = '1';
    return s;
}

void SimFlash::updateStatus()
{
    if (!status)
        return;
    // Only bit 0x80 of statusFlags and bit 0x0080 of statusWord are changed; all other bits of the
    // shared status stay as they were.
    status->statusFlags = std::uint8_t(present ? (status->statusFlags | 0x80) : (status->statusFlags & ~0x80));
    status->statusWord = std::uint16_t(scanningFreeSpace ? (status->statusWord | 0x0080)
                                                         : (status->statusWord & ~0x0080));
}

QByteArray SimFlash::answer(const QByteArray& word, const QByteArray& arg)
{
    // A queued fault comes before everything else, including the absent-drive check, and is used
    // up; a silent one answers nothing and counts a drop on the chain when one is wired.
    if (auto it = faults_.find(word); it != faults_.end() && !it.value().isEmpty()) {
        const Fault f = it.value().takeFirst();
        if (f.silent) {
            if (chain)
                ++chain->knobs.dropCount;
            return {};
        }
        return f.reply;
    }
    const bool fileCommand = word == "fdat" || word == "fsiz" || word == "fdel";
    if (fileCommand || word == "fdir") {
        // While the drive is removed, fdir and the three file words answer ND; gtfs, pris, sigt
        // and the hvf words still answer.
        if (!present)
            return "ND";
    }
    if (word == "gtfs")
        return statusCharacters();
    if (word == "hvf1" || word == "hvf0")
        return {};
    if (word == "pris" || word == "sigt") {
        const bool pri = word == "pris";
        // These words always reply empty; if the matching recording runs, it stops and leaves
        // files. recordings_ starts at 2, so the first stop names its files R003.
        if (pri ? recordingPri : recordingSignaling) {
            const QByteArray id = "R" + QByteArray::number(++recordings_).rightJustified(3, '0');
            if (pri) {
                files << SimFlashFile{"KVA_" + id + ".DAT",
                                      kv::pri::testgen::CaptureFile("KELVARA SITE 1",
                                                                    kv::pri::testgen::Generate(recordings_, 10)),
                                      FatTime(12, 0, 0), FatDate(2011, 10, 1), false};
                files << SimFlashFile{"KVA_" + id + ".AU", pattern(2048, recordings_), FatTime(12, 0, 0),
                                      FatDate(2011, 10, 1), false};
                recordingPri = false;
            } else if (!stopSignaling || !stopSignaling()) {
                files << SimFlashFile{"KVB_" + id + ".DAT",
                                      kv::sigtestgen::File("KELVARA SITE 1", " ESF",
                                                           kv::sigtestgen::Events(5 + recordings_)),
                                      FatTime(12, 0, 0), FatDate(2011, 10, 1), false};
                recordingSignaling = false;
            }
        }
        return {};
    }
    if (word == "fdir") {
        // The unit's own order (not sorted), directories marked, the
        // generated lines, a summary line.
        QByteArray head;
        // The summary count covers data files, extra lines and generated names, but not
        // directories or NOTES lines.
        int count = int(extraListingLines.size()) + generatedNames;
        for (const SimFlashFile& f : files) {
            // Directories are padded to 13 characters before DIR and files to 12, so LOGS becomes
            // LOGS, nine spaces, then DIR.
            head += (f.directory ? f.name.leftJustified(13, ' ') + "DIR" : f.name.leftJustified(12, ' ')) + "\r\n";
            count += f.directory ? 0 : 1;
        }
        for (const QByteArray& line : extraListingLines)
            head += line + "\r\n";
        const int names = generatedNames;
        const int generated = generatedNames + generatedOtherLines;
        const QByteArray summary = QByteArray::number(count) + " File(s) " + QByteArray::number(usedBytes()) + " bytes";
        // Without streaming, the whole listing returns at once with the summary last and no
        // prompt.
        if (!streamListing || !chain) {
            for (int i = 0; i < generated; ++i)
                head += generatedLine(i, names);
            return head + summary;
        }
        // Made as it is sent, ended by the prompt.
        auto pending = std::make_shared<QByteArray>(head);
        auto next = std::make_shared<int>(0);
        auto ended = std::make_shared<bool>(false);
        // Each call fills pending up to at least maxBytes and hands out at most maxBytes; the
        // copied counter is raised as soon as the summary and prompt are queued into pending.
        chain->startStream({[=, whole = listingsSentWhole](int maxBytes) {
            while (pending->size() < maxBytes && !*ended) {
                if (*next < generated) {
                    *pending += generatedLine((*next)++, names);
                } else {
                    *pending += summary + Prompt;
                    *ended = true;
                    ++*whole;
                }
            }
            const QByteArray piece = pending->left(maxBytes);
            pending->remove(0, piece.size());
            return piece;
        }});
        // The stream carries the listing and its prompt, so the unit sends no reply of its own.
        return SimUnit::NoReply;
    }
    if (fileCommand) {
        const SimFlashFile* f = file(arg);
        // When generated names exist, an unknown 12-character KVA_ name such as KVA_A000.DAT
        // answers from one shared 4096-byte file, except for fdel.
        if (!f && word != "fdel" && generatedNames > 0 && arg.startsWith("KVA_") && arg.size() == 12) {
            static const SimFlashFile generated{"", QByteArray(4096, 'x'), FatTime(1, 2, 4), FatDate(2011, 5, 6), false};
            f = &generated;
        }
        if (!f)
            return "FN";
        // Time low byte, time high byte, date low byte, date high byte, then a fixed $20.
        if (word == "fdat")
            return arg + " $" + hex2(f->fatTime) + " $" + hex2(f->fatTime >> 8) + " $" + hex2(f->fatDate) + " $"
                + hex2(f->fatDate >> 8) + " $20";
        if (word == "fsiz") {
            const std::uint32_t n = std::uint32_t(f->content.size());
            // The size is sent as four bytes, lowest first: 6000 bytes gives $70 $17 $00 $00.
            return arg + " $" + hex2(n) + " $" + hex2(n >> 8) + " $" + hex2(n >> 16) + " $" + hex2(n >> 24);
        }
        // Only fdel reaches here; it removes the first matching data file and answers empty.
        for (int i = 0; i < files.size(); ++i)
            if (files[i].name == arg && !files[i].directory) {
                files.removeAt(i);
                break;
            }
        return {};
    }
    if (word == "idde") {
        if (!present)
            return "ND";
        QByteArray out = label + "\r\nCapacity = $" + hex12(capacity) + "\r\n";
        // While free space is being scanned, the value is left as blanks.
        if (scanningFreeSpace)
            out += "Free Space =             ";
        else
            out += "Free Space = $" + hex12(capacity - usedBytes());
        return out;
    }
    return word + "?";
}

std::shared_ptr<SimFlash> installFlashDrive(SimChain& chain, int unitIndex, std::shared_ptr<SimStatus> status,
                                            std::shared_ptr<SimFlash> flash)
{
    if (!flash)
        flash = std::make_shared<SimFlash>();
    // chain and status are set before the first updateStatus, so the drive's flags reach the
    // status at once.
    flash->chain = &chain;
    flash->status = std::move(status);
    flash->updateStatus();
    SimUnit& unit = chain.unit(unitIndex);
    for (const QByteArray word : {"gtfs", "pris", "sigt", "fdir", "fdat", "fsiz", "fdel", "hvf1", "hvf0", "idde"})
        unit.setHandler(word, [flash, word](const QByteArray& arg) { return flash->answer(word, arg); });
    // Every status reply shows the drive as it is now.
    if (flash->status)
        unit.setHandler("winr", [flash](const QByteArray& arg) {
            flash->updateStatus();
            return flash->status->reply(arg);
        });
    return flash;
}

} // namespace kvsim
