#pragma once
// The simulated unit's USB flash drive: files with contents and FAT date and
// time words, present or removed, recording, busy or still scanning its free
// space; and the commands that reach it: "gtfs", "pris", "sigt", "fdir",
// "fdat", "fsiz", "fdel", "hvf1", "hvf0" and "idde". Fault knobs make the
// next answers to a word go wrong, one occurrence at a time.

#include "sim/SimStatus.h"
#include "sim/SimUnit.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <cstdint>
#include <functional>
#include <memory>

namespace kvsim {

struct SimFlashFile {
    QByteArray name;
    QByteArray content;
    std::uint16_t fatTime = 0;
    std::uint16_t fatDate = 0;
    bool directory = false;
};

// FAT words of a moment (seconds rounded down to even).
std::uint16_t FatTime(int hour, int minute, int second);
std::uint16_t FatDate(int year, int month, int day);

class SimFlash {
public:
    // The default drive: two binary PRI captures with their audio, a
    // signaling capture, a saved-results file, a directory and a text file.
    SimFlash();

    QList<SimFlashFile> files;
    bool present = true;
    bool recordingPri = false;
    bool recordingSignaling = false;
    bool scanningFreeSpace = false; // also lights the unit's "USB ACTIVE" lamp
    bool busy = false;
    QByteArray label = "KELVARA USB";
    std::int64_t capacity = 2000000000;
    // Extra lines of the listing, as the unit would send them (name cases).
    QList<QByteArray> extraListingLines;
    // A listing of this many more generated names (GeneratedNameLine), then
    // this many lines of 1,000 characters that name no data file.
    int generatedNames = 0;
    int generatedOtherLines = 0;
    // The listing sent as the unit sends a long one: paced by the chain's
    // stream knobs, ended by its prompt, or stopped early by an ESC.
    bool streamListing = false;
    // Streamed listings sent to their end (an ESC stops one before).
    std::shared_ptr<int> listingsSentWhole = std::make_shared<int>(0);

    // The next n answers to the word: the reply text, or silence.
    void failNext(const QByteArray& word, const QByteArray& reply, int count = 1);
    void silenceNext(const QByteArray& word, int count = 1);

    std::int64_t usedBytes() const;
    const SimFlashFile* file(const QByteArray& name) const;
    // "gtfs": present, PRI, signaling, signaling, scanning, busy.
    QByteArray statusCharacters() const;
    // Brings the status poll's drive flag and lamp up to date.
    void updateStatus();

    // Ends the unit's own signaling capture ("sigt"), which writes its file;
    // false when none ran (the drive then writes a file of its own).
    std::function<bool()> stopSignaling;

    // Wired by installFlashDrive.
    SimChain* chain = nullptr;
    std::shared_ptr<SimStatus> status;

    QByteArray answer(const QByteArray& word, const QByteArray& arg);

private:
    struct Fault {
        QByteArray reply;
        bool silent = false;
    };
    QMap<QByteArray, QList<Fault>> faults_;
    int recordings_ = 2;
};

// The index-th generated listing line "KVA_xxxx" with its kind (".DAT" or
// ".AU"): 1,679,616 distinct names, none of them the default drive's own
// files, then the same again.
QByteArray GeneratedNameLine(int index, const char* kind = ".DAT");

// Gives the unit a flash drive (the default one unless one is given) and the
// commands that reach it; the status poll's flags follow the drive (its
// "winr" answers come from the status given). The unit keeps the drive.
std::shared_ptr<SimFlash> installFlashDrive(SimChain& chain, int unitIndex, std::shared_ptr<SimStatus> status,
                                            std::shared_ptr<SimFlash> flash = nullptr);

} // namespace kvsim
