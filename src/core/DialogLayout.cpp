/*
 * Pure geometry in twips for placing dialogs, centring child windows and laying out the message
 * box. There is no shared state, and the caller applies each returned value to its window. Each
 * result depends only on the sizes passed in.
 */
#include "core/DialogLayout.h"

namespace kv {

TwipsPoint PlaceDialogPosition(const TwipsRect& main, double mainClientHeight, double dialogWidth,
                               double dialogHeight, double screenWidth, double screenHeight)
{
    TwipsPoint p;
    // Dialogs with less than 30 twips to spare in the main window's width get the fixed offset.
    // Otherwise they are centred: with main width 9000 and dialog 5000, left is main.left + 2000.
    if (dialogWidth + 30 >= main.width)
        p.left = main.left + 1425;
    else
        p.left = main.left + (main.width - dialogWidth) / 2;

    // main.height - mainClientHeight - 60 is the band above the client area. With height 7000,
    // client 6000 and dialog 3000, top is main.top + 940 + 1500.
    if (mainClientHeight > dialogHeight)
        p.top = main.top + (main.height - mainClientHeight - 60) + (mainClientHeight - dialogHeight) / 2;
    else
        p.top = main.top + 1425;

    // With screen 15360, dialog 5000 and left 11000, left becomes 10360. The same clamp is applied
    // to the top edge.
    if (p.left >= screenWidth - dialogWidth)
        p.left = screenWidth - dialogWidth;
    if (p.top >= screenHeight - dialogHeight)
        p.top = screenHeight - dialogHeight;
    return p;
}

TwipsPoint CentreInMdiClientPosition(double clientWidth, double clientHeight, double windowWidth,
                                     double windowHeight)
{
    TwipsPoint p;
    p.left = (clientWidth - windowWidth) / 2;
    p.top = (clientHeight - windowHeight) / 2;
    // Written as !(x > 0) so that a NaN from the division also becomes 0, along with negative
    // values when the window is larger than the client area.
    if (!(p.left > 0))
        p.left = 0;
    if (!(p.top > 0))
        p.top = 0;
    return p;
}

MessageBoxLayout LayoutMessageBox(double width, double height, int lines, const QString& caption1,
                                  const QString& caption2, const QString& caption3)
{
    MessageBoxLayout m;
    m.width = width;
    m.height = height;
    // The label is vertically centred, 240 twips per line. With height 3000 and 2 lines, top is
    // (3000 - 1020 - 480) / 2 = 750.
    m.label = {Mbox::LabelLeft, (height - 1020 - lines * 240.0) / 2, width - 1425, lines * 240.0};
    m.pictureTop = (height - 1500) / 2;

    const double top = height - 930;
    for (auto& b : m.buttons)
        b.top = top;
    // The first button is always shown. Buttons 1 and 2 stay hidden unless the three-caption
    // branch sets them.
    m.buttons[0].caption = "OK";
    m.buttons[0].visible = true;

    // When the first caption is empty, the second and third are ignored. When only the second is
    // empty, the third is ignored too.
    if (caption1.isEmpty()) {
        m.buttons[0].left = (width - Mbox::ButtonWidth) / 2;
    } else if (caption2.isEmpty()) {
        m.buttons[0].caption = caption1;
        m.buttons[0].left = (width - Mbox::ButtonWidth) / 2;
    } else {
        const int count = caption3.isEmpty() ? 2 : 3;
        // With width 6000 and three buttons, first is (6000 - 3885) / 2 = 1057.5, giving lefts
        // 1057.5, 2452.5 and 3847.5.
        const double first = (width - (Mbox::ButtonWidth + (count - 1) * Mbox::ButtonSpacing)) / 2;
        const QString captions[3] = {caption1, caption2, caption3};
        for (int i = 0; i < count; ++i) {
            m.buttons[i].caption = captions[i];
            m.buttons[i].visible = true;
            m.buttons[i].left = first + i * Mbox::ButtonSpacing;
        }
    }
    return m;
}

} // namespace kv
