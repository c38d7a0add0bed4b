/*
 * Keeps chosen lines of a label's text on one line by cutting them in the middle to fit the
 * label's content width, and puts the full text of each cut line into the tool tip.
 * setTextCutInMiddle stores the whole text and the line to cut as properties on the label,
 * installs one event filter per label and cuts at once. The filter reads those properties back and
 * cuts again on each resize or font change.
 */
#include "core/ui/CutText.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>

namespace kv {

namespace {

// Property names shared by setTextCutInMiddle, which writes them, and cut and the filter, which
// read them.
const char* const WholeText = "kvWholeText";
const char* const OneLine = "kvOneLine";
const char* const Followed = "kvCutFollowed";

void cut(QLabel* label)
{
    const QString text = label->property(WholeText).toString();
    const QString line = label->property(OneLine).toString();
    const QFontMetrics fm(label->font());
    // Clamped so a label narrower than its margins gives 0, not a negative width.
    const int room = std::max(0, label->contentsRect().width() - 2 * label->margin());
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList whole;
    for (QString& l : lines) {
        if ((!line.isEmpty() && l != line) || fm.horizontalAdvance(l) <= room)
            continue;
        whole << l;
        l = fm.elidedText(l, Qt::ElideMiddle, room);
    }
    label->setText(lines.join(QLatin1Char('\n')));
    // An empty tool tip removes one left from an earlier, wider text.
    label->setToolTip(whole.isEmpty() ? QString() : PlainToolTip(whole.join(QLatin1Char('\n'))));
}

// Cuts a label's text again when its width or font changes.
class CutFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->property(WholeText).isValid())
                cut(label);
        // Returns false so the label still handles the resize or font change itself.
        return false;
    }
};

} // namespace

void setTextCutInMiddle(QLabel* label, const QString& text, const QString& line)
{
    if (!label)
        return;
    // The flag keeps repeated calls from stacking filters; each filter is a child of its label and
    // goes with it.
    if (!label->property(Followed).toBool()) {
        label->installEventFilter(new CutFollower(label));
        label->setProperty(Followed, true);
    }
    label->setProperty(WholeText, text);
    label->setProperty(OneLine, line);
    cut(label);
}

QString PlainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // white-space:pre keeps the text's blanks and line breaks as they are.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace kv
