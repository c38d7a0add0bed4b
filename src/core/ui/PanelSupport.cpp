#include "core/ui/PanelSupport.h"

#include "core/Twips.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace kv {

QFont panelFont(double points)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

QLabel* makePanelLabel(QWidget* parent, const QString& objectName, const QString& text, int left, int top,
                       int width, Qt::Alignment align)
{
    constexpr int RowHeight = 240;
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align);
    l->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(RowHeight));
    return l;
}

QLabel* makeCaptionLabel(QWidget* bar, const QString& text)
{
    auto* l = new QLabel(text, bar);
    l->setObjectName("lblCaption");
    l->setTextFormat(Qt::PlainText);
    l->setFont(panelFont(9.75));
    l->setAlignment(Qt::AlignCenter);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    return l;
}

void paintBackground(QWidget* widget, std::uint32_t rgb)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colourOf(rgb));
    widget->setPalette(p);
}

} // namespace kv
