#pragma once
// The rules of the capture viewer that need no window: which companion audio
// file a selected frame calls for, when the Content Filter and Decode Tones
// menus may be used, how frame texts are shown, and the listing-limit
// message.

#include "core/UnitText.h"
#include "priviewer/AudioPlayer.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace kv::pri {

// The list holds at most this many frames of all files together (rows 0 to
// 32765: list positions are 16-bit signed numbers and 32767 is not used).
inline constexpr qsizetype kMaxListedFrames = 32766;

// What selecting a frame does to the companion audio. Rows of the capture
// file whose audio is in use leave it alone; a row of another file makes that
// file the audio source and asks for its companion audio file, which the
// frame's own full path names (none when the name rule fails).
struct CompanionAudioChoice {
    bool switchSource = false;
    QString sourceName;
    std::optional<QString> audioPath;
};
CompanionAudioChoice ChooseCompanionAudio(const QString& frameFileName, const QString& frameFilePath,
                                          const QString& audioSourceName);

// Content Filter: frames are listed, no loading run is going on, and the
// player (if any) is stopped or ready.
bool ContentFilterEnabled(bool framesListed, bool runActive, PlayState player);
// Decode Tones: the companion audio file is open and no run is going on.
bool DecodeTonesEnabled(bool audioOpen, bool runActive);

// Frame and site texts as the viewer shows them (core/UnitText.h): one line,
// or lines that only CR LF ends.
inline QString DisplayLine(QByteArrayView text) { return ShownUnitText(text); }
inline QString DisplayText(QByteArrayView text) { return ShownUnitLines(text); }

// The warning shown once when the listing limit was reached: five lines
// joined by CR LF.
QString ListingLimitMessage(const QString& fileName, qsizetype framesListed);
inline const QString SystemWarningTitle = "Kelvara II - System Warning";

} // namespace kv::pri
