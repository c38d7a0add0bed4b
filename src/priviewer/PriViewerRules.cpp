#include "priviewer/PriViewerRules.h"

#include "pricapture/PriCaptureFile.h"

namespace kv::pri {

CompanionAudioChoice ChooseCompanionAudio(const QString& frameFileName, const QString& frameFilePath,
                                          const QString& audioSourceName)
{
    CompanionAudioChoice c;
    if (frameFileName == audioSourceName)
        return c;
    c.switchSource = true;
    c.sourceName = frameFileName;
    c.audioPath = CompanionAudioPath(frameFilePath);
    return c;
}

bool ContentFilterEnabled(bool framesListed, bool runActive, PlayState player)
{
    return framesListed && !runActive && PlayerIdle(player);
}

bool DecodeTonesEnabled(bool audioOpen, bool runActive)
{
    return audioOpen && !runActive;
}

} // namespace kv::pri
