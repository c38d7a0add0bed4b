#pragma once
// Texts seen whole at the font actually drawn.
//
// The windows are placed in twips for the font they were drawn with at first;
// in a wider font a label, check box, option button or drop-down list can be
// too small for its text. Fitting grows such a control to its text and makes
// room for it: the controls to its right on the same row (below it, for a
// word-wrapped label that needs another line) move out of its way, and what
// holds it (a frame, a tab set, the window) grows by what it then needs.
// Nothing shrinks, and a control whose text fits keeps its place and size.
// Controls placed by a Qt layout are left to the layout.

#include <QObject>

class QWidget;

namespace kv {

// Fits every control of the window, on every page of its tab sets.
void fitWindowTexts(QWidget* window);
// Fits the controls directly in one container.
void fitChildTexts(QWidget* container);

// Installed on the application, fits each window once it has been shown (after
// the window's own show handling) and, while it is shown, the controls of a
// container in which a text changed or a control came or went.
class TextFitter : public QObject {
public:
    explicit TextFitter(QObject* parent = nullptr);
    ~TextFitter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kv
