#include "core/ui/FixedPitchFont.h"

#include "core/AnsiText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>

namespace kv {

namespace {

const QStringList FallbackFaces{"Liberation Mono", "DejaVu Sans Mono", "Noto Sans Mono"};

// The printable characters of Windows-1252. The soft hyphen is left out: it
// is drawn only at a line break.
const QString& printableCharacters()
{
    static const QString text = QString(PrintableWindows1252()).remove(QChar(0xAD));
    return text;
}

// The family the font is drawn in, without the foundry Qt adds to tell
// equal names apart.
QString drawnFamily(const QFont& font)
{
    QString family = QFontInfo(font).family();
    const qsizetype foundry = family.indexOf(QLatin1String(" ["));
    if (foundry > 0)
        family.truncate(foundry);
    return family;
}

QFont faceFont(const QString& family, double pointSize, bool bold)
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

// Whether every printable character takes one advance. A character the face
// lacks is drawn from another face, and so breaks the pitch too.
bool hasOnePitch(const QFont& font)
{
    static QHash<QString, bool> known;
    const QString key = drawnFamily(font) + u'\n' + QString::number(font.pointSizeF(), 'g', 17) + u'\n' +
                        QString::number(font.bold());
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    const QFontMetricsF metrics(font);
    const double pitch = metrics.horizontalAdvance(QString(u'M'));
    bool one = pitch > 0;
    for (const QChar c : printableCharacters()) {
        if (!one)
            break;
        one = metrics.horizontalAdvance(QString(c)) == pitch;
    }
    known.insert(key, one);
    return one;
}

QFont pick(const QStringList& faces, double pointSize, bool bold)
{
    for (const QString& face : faces + FallbackFaces) {
        const QFont f = faceFont(face, pointSize, bold);
        if (drawnFamily(f).compare(face, Qt::CaseInsensitive) == 0 && hasOnePitch(f))
            return f;
    }
    const QFont system = faceFont(drawnFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont)), pointSize, bold);
    if (hasOnePitch(system))
        return system;
    // Where "monospace" names a proportional face and none of the faces
    // above is installed: any fixed-pitch face that passes.
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        const QFont f = faceFont(family, pointSize, bold);
        if (hasOnePitch(f))
            return f;
    }
    return system;
}

} // namespace

QFont FixedPitchFont(const QStringList& faces, double pointSize, bool bold)
{
    static QHash<QString, QFont> chosen;
    const QString key = faces.join(u'\n') + u'\t' + QString::number(pointSize, 'g', 17) + u'\t' + QString::number(bold);
    auto found = chosen.constFind(key);
    if (found == chosen.cend())
        found = chosen.insert(key, pick(faces, pointSize, bold));
    return *found;
}

} // namespace kv
