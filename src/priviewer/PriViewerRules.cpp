#include "priviewer/PriViewerRules.h"

#include "priviewer/PriCaptureFile.h"

#include "core/UnitText.h"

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

namespace {
bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}
} // namespace

QString DisplayLine(QByteArrayView text)
{
    return ShownUnitText(text);
}

QString DisplayText(QByteArrayView text)
{
    QString s = DecodeAnsiText(text);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            out += u'\n';
            ++i;
        } else {
            out += isControl(c) ? QChar(u'?') : c;
        }
    }
    return out;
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
