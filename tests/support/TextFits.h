#pragma once
// Texts a window shows whole: every shown label, check box and option button
// of the window measured against its own size at its own font (a wrapped
// label's words against its lines too), and every item
// of a shown drop-down list against the list's text field (the first item that
// does not fit is named). Returns one line per control whose text is cut
// ("name: text").

#include "core/ui/DialogSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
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
            // Too few lines, or a word wider than a line (drawn past the edge).
            const auto* anywhere = dynamic_cast<const kv::WrapAnywhereLabel*>(l);
            const QString shown = anywhere ? anywhere->shownText() : l->text();
            const int line = r.width() - 2 * l->margin();
            const QRect laid = QFontMetrics(l->font()).boundingRect(0, 0, line, 2000, Qt::TextWordWrap, shown);
            if (l->heightForWidth(r.width()) > r.height() || laid.width() > line)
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
    for (const QComboBox* c : root->findChildren<QComboBox*>()) {
        if (!c->isVisibleTo(root))
            continue;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // The style draws the shown item one pixel in from each side of the
        // field; a list reaching past what holds it is cut there.
        const int room = c->parentWidget()->rect().contains(c->geometry()) ? field.width() - 2 : 0;
        const QFontMetrics fm(c->font());
        for (int i = 0; i < c->count(); ++i)
            if (fm.horizontalAdvance(c->itemText(i)) > room) {
                note(c, c->itemText(i));
                break;
            }
    }
    return cut;
}

// The same on every page of the window's tab sets, each page shown in turn
// (the current pages are shown again at the end); a page's lines start with
// its tab's text.
inline QStringList cutTextsOnEveryPage(QWidget* root)
{
    QStringList cut = cutTexts(root);
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (page == shown)
                continue;
            tabs->setCurrentIndex(page);
            for (const QString& line : cutTexts(root))
                if (!cut.contains(line))
                    cut << tabs->tabText(page) + ": " + line;
        }
        tabs->setCurrentIndex(shown);
    }
    return cut;
}

} // namespace kvtest
