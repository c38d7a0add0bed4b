#include "priviewer/PriViewerRules.h"

#include "priviewer/PriCaptureFile.h"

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

QString ListingLimitMessage(const QString& fileName, qsizetype framesListed)
{
    return QStringLiteral("Maximum displayed frames limit is reached.           \r\n"
                          "Please reduce the number of selected files.\r\n"
                          "\r\n"
                          "Last displayed file:       ")
        + fileName + QStringLiteral(" \r\nLast displayed frame:  ") + QString::number(framesListed) + u' ';
}

} // namespace kv::pri
