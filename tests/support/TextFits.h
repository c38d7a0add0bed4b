#pragma once
// Texts a window shows whole: every shown label, check box and option button
// of the window measured against its own size at its own font. Returns one
// line per control whose text is cut ("name: text").

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

namespace kvtest {

inline QStringList cutTexts(const QWidget* root)
{
    QStringList cut;
    auto note = [&cut](const QWidget* w, const QString& text) { cut << w->objectName() + ": " + text; };
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(root) || l->text().isEmpty())
            continue;
        const QRect r = l->contentsRect();
        if (l->wordWrap()) {
            if (l->heightForWidth(r.width()) > r.height())
                note(l, l->text());
            continue;
        }
        const QFontMetrics fm(l->font());
        for (const QString& line : l->text().split('\n'))
            if (fm.horizontalAdvance(line) > r.width() - 2 * l->margin()) {
                note(l, l->text());
                break;
            }
    }
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(root) || b->text().isEmpty())
            continue;
        if (!qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b))
            continue;
        const QSize need = b->sizeHint();
        if (need.width() > b->width() || need.height() > b->height())
            note(b, b->text());
    }
    return cut;
}

} // namespace kvtest
