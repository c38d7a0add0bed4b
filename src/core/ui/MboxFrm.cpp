/*
 * Builds the program's message box and lays it out in twips from the shared message-box layout. A
 * static list of live boxes lets the link-loss clean-up close them. A box ends only through
 * press(), which stores the button number, or through closeByProgram(), which leaves 0. Both set
 * closingByProgram_, so closeEvent lets that close through. ShowMessageBox creates, prepares and
 * runs one box, registered with the modal windows during exec(), and then schedules its deletion.
 */
#include "core/ui/MboxFrm.h"
#include "core/WindowNames.h"

#include "core/DialogLayout.h"
#include "state/DialogState.h"
#include "core/Twips.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/ModalWindows.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <optional>

namespace kv {

// Guarded pointers, so a box destroyed elsewhere reads as null rather than dangling.
QList<QPointer<MboxFrm>> MboxFrm::open_;

MboxFrm::MboxFrm(DialogState* dialogs, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(false)), dialogs_(dialogs), mainWindow_(mainWindow)
{
    setObjectName(WindowName::MboxFrm);
    setWindowTitle("Kelvara");
    setModal(true);

    lblMbox = makeLabel(this, "lblMbox", QString(), dialogFont(9.75, true), Colours::DarkBlue);

    imgWarn = new QLabel(this);
    imgWarn->setObjectName("imgWarn");
    const int pic = twipsToPixels(Mbox::PictureSize);
    imgWarn->setPixmap(warningPicture(pic, pic));

    // Each button ends the box with its own number, 1 to 3. Auto-default is off, so only but1, the
    // default, answers Enter.
    auto makeButton = [this](const char* name, const QString& caption, bool visible, int number) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setVisible(visible);
        connect(b, &QPushButton::clicked, this, [this, number] { press(number); });
        return b;
    };
    but1 = makeButton("but1", "OK", true, 1);
    but2 = makeButton("but2", QString(), false, 2);
    but3 = makeButton("but3", QString(), false, 3);
    but1->setDefault(true);

    open_.append(this);
}

MboxFrm::~MboxFrm()
{
    open_.removeAll(QPointer<MboxFrm>(this));
    // Also drops entries whose boxes were already destroyed.
    open_.removeAll(QPointer<MboxFrm>());
}

namespace {
// The widest a message box grows to show its text (about 6 inches).
constexpr double MaxMessageBoxWidth = 8640;
} // namespace

void MboxFrm::prepare(double width, double height, int lines, const QString& caption1, const QString& caption2,
                      const QString& caption3, const QString& text)
{
    // The breaks are normalized first, so the split on '\n' below sees every line.
    lblMbox->setText(normalizedLineBreaks(text));
    // A line of the text wider than the label widens the box, so each line is
    // seen whole at the label's own font.
    const QFontMetrics fm(lblMbox->font());
    int widest = 0;
    for (const QString& line : lblMbox->text().split('\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    MessageBoxLayout m = LayoutMessageBox(width, height, lines, caption1, caption2, caption3);
    // For example, with width 4000 and a label still too narrow, the width grows 60 twips at a
    // time (4060, 4120, ...) until the label holds the widest line or the next width would pass
    // 8640.
    for (double wider = width + 60; twipsToPixels(m.label.width) < widest && wider <= MaxMessageBoxWidth;
         wider += 60)
        m = LayoutMessageBox(wider, height, lines, caption1, caption2, caption3);
    setFixedSizeTwips(this, m.width, m.height);
    setGeometryTwips(lblMbox, m.label.left, m.label.top, m.label.width, m.label.height);
    setGeometryTwips(imgWarn, Mbox::PictureLeft, m.pictureTop, Mbox::PictureSize, Mbox::PictureSize);
    QPushButton* buttons[3] = {but1, but2, but3};
    for (int i = 0; i < 3; ++i) {
        const MessageBoxButton& b = m.buttons[i];
        setGeometryTwips(buttons[i], b.left, b.top, Mbox::ButtonWidth, Mbox::ButtonHeight);
        // but1 always takes the layout's caption and visibility, even when the layout hides it.
        if (i > 0 && !b.visible)
            continue; // hidden buttons keep their design state
        buttons[i]->setText(b.caption);
        buttons[i]->setVisible(b.visible);
    }
    PlaceDialog(this, mainWindow_);
}

void MboxFrm::press(int button)
{
    pressed_ = button;
    if (dialogs_)
        dialogs_->MessageBoxResult = button;
    // Set before done(), so closeEvent does not refuse this close.
    closingByProgram_ = true;
    done(button);
}

void MboxFrm::closeByProgram()
{
    closingByProgram_ = true;
    done(0);
}

void MboxFrm::closeEvent(QCloseEvent* event)
{
    // Every close the user asks for is refused, so the box ends only through a button or
    // closeByProgram.
    if (closingByProgram_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

int MboxFrm::ShowMessageBox(DialogState* dialogs, QWidget* mainWindow, double width, double height, int lines,
                            const QString& caption1, const QString& caption2, const QString& caption3,
                            const QString& text, ModalWindows* modal)
{
    // QPointer, because the box may be destroyed during exec()'s nested event loop (for example
    // with its parent). The result is then 0.
    QPointer<MboxFrm> box = new MboxFrm(dialogs, mainWindow);
    box->prepare(width, height, lines, caption1, caption2, caption3, text);
    {
        // The scope ends right after exec(), so the box is unregistered before its result is read.
        std::optional<ModalWindows::Scope> open;
        if (modal)
            open.emplace(*modal, WindowName::MboxFrm, *box);
        box->exec();
    }
    if (!box)
        return 0;
    const int result = box->pressedButton();
    box->deleteLater();
    return result;
}

void MboxFrm::UnloadAll()
{
    // Iterates over a copy, because open_ may change while the boxes close.
    const QList<QPointer<MboxFrm>> boxes = open_;
    for (const QPointer<MboxFrm>& b : boxes) {
        if (b)
            b->closeByProgram();
    }
}

int MboxFrm::openCount()
{
    int n = 0;
    // Counts only visible boxes. A box that is not yet shown, or that has closed but is not yet
    // deleted, is not counted.
    for (const QPointer<MboxFrm>& b : open_) {
        if (b && b->isVisible())
            ++n;
    }
    return n;
}

} // namespace kv
