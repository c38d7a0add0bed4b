#pragma once
// The rules of the capture viewer that need no window: which companion audio
// file a selected frame calls for, when the Content Filter and Decode Tones
// menus may be used, and how frame texts are shown. The listing limit and
// its message belong to the loading run (pricapture/CaptureLoadingRun.h).

#include "core/UnitText.h"
#include "priviewer/AudioPlayer.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace kv::pri {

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


} // namespace kv::pri
