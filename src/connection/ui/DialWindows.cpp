/*
 * Builds the four connection dialogs: site selection over a site model, address entry, the dial
 * progress window, and the seven modem strings. DialDataBase keeps its boxes and the model in
 * step. Edits go into the model field by field, and each model call is reported through report and
 * followed by refresh. refresh rebuilds the list and buttons from the model with refreshing_ set,
 * so its own changes are not read back as edits. Dial, Manual and Cancel leave their result in the
 * program state (DialSequence, DialedSiteName, CancelRequest) for the code that opened the window.
 * DialProc is driven from outside through its setters and closes once, whichever of closeWindow or
 * Cancel comes first.
 */
#include "connection/ui/DialWindows.h"
#include "core/WindowNames.h"

#include "connection/ModemTasks.h"
#include "connection/ui/ConnectionWidgets.h"
#include "state/ProgramState.h"
#include "core/NumberText.h"
#include "core/Twips.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "core/ui/PlainTextBox.h"
#include "link/LinkEngine.h"

#include <QEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kv {

// The site's notes. They hold at most what the site database reads back of
// them (MaxSiteNotesLength characters, counted as code points the way the
// database counts them), so what is kept is read back whole: typing or
// pasting past that is refused whole and `refused` is told how long the
// notes would have been. The box wraps at word boundaries until its text
// holds a run without a blank longer than LongestWrappedWord; then it wraps
// anywhere until other notes are shown. Qt's word-boundary wrap looks over
// the whole rest of such a run for every line it lays out: a pasted run of
// 70,000 characters held the program for seconds, one of a megabyte for
// minutes.
class SiteNotesBox : public PlainTextBox {
public:
    static constexpr qsizetype LongestWrappedWord = 1000;

    SiteNotesBox(QWidget* parent, std::function<void(qsizetype)> refused)
        : PlainTextBox(parent), refused_(std::move(refused))
    {
        // Starts at word-boundary wrap, which is right for empty text.
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // A blank deleted between two long runs joins them.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            // Once the box wraps anywhere, only setNotes switches it back, so deleting text never
            // returns it to word wrap.
            if (!anywhere_)
                fitWrapTo(toPlainText());
        });
    }

    // Shows other notes, wrapped as they need. The wrap changes before notes
    // with a long run come in and after they have gone: the box never lays
    // out a long run at word boundaries.
    void setNotes(const QString& text)
    {
        // Example: notes holding a 1,001-character run switch to anywhere before setPlainText.
        // Notes whose runs are at most 1,000 switch back only after it, once the old text is gone.
        const bool anywhere = hasLongRun(text);
        if (anywhere)
            wrapAnywhere(true);
        setPlainText(text);
        if (!anywhere)
            wrapAnywhere(false);
    }

protected:
    void insertPasted(const QMimeData& source) override
    {
        // A paste without a text format is passed on unchecked.
        if (source.hasText() && !admit(source.text()))
            return;
        PlainTextBox::insertPasted(source);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // A refused key is accepted so it goes no further. A read-only box skips the check.
        if (!isReadOnly() && !admit(typedText(*event))) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (!isReadOnly() && !admit(event->commitString())) {
            // The composition ends without its text.
            QInputMethodEvent none;
            QPlainTextEdit::inputMethodEvent(&none);
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }

private:
    // What a key adds to the text, as the box takes keys.
    static QString typedText(const QKeyEvent& event)
    {
        // Enter maps to one line end, as admit counts it. Keys with no printable text, such as
        // arrows or shortcuts, give an empty string and are always admitted.
        if (event.matches(QKeySequence::InsertParagraphSeparator) || event.matches(QKeySequence::InsertLineSeparator))
            return QStringLiteral("\n");
        const QString text = event.text();
        if (!text.isEmpty() && (text.front().isPrint() || text.front() == QLatin1Char('\t')))
            return text;
        return {};
    }

    // Counts UTF-16 units. Only space, tab and the three line ends reset the run; other whitespace
    // is part of it. Example: 1,000 letters then a space pass, while 1,001 letters in a row return
    // true at the 1,001st.
    static bool hasLongRun(QStringView text)
    {
        qsizetype run = 0;
        for (const QChar c : text) {
            const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
                               || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
            run = blank ? 0 : run + 1;
            if (run > LongestWrappedWord)
                return true;
        }
        return false;
    }

    void wrapAnywhere(bool on)
    {
        anywhere_ = on;
        setWordWrapMode(on ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    // Only moves to wrapping anywhere, never back.
    void fitWrapTo(QStringView text)
    {
        if (!anywhere_ && hasLongRun(text))
            wrapAnywhere(true);
    }

    // Whether `text` may replace the selection; the wrap is made ready for
    // the result before the box lays it out.
    bool admit(const QString& text)
    {
        // Empty text, such as a deletion or a key without text, is always admitted.
        if (text.isEmpty())
            return true;
        // Counted in characters (code points), as the site database counts
        // the notes.
        const QTextCursor cursor = textCursor();
        const QString now = toPlainText();
        const qsizetype start = cursor.selectionStart(), end = cursor.selectionEnd();
        const qsizetype length = SiteNotesLength(now);
        // CR LF comes in as one line end.
        const qsizetype added = SiteNotesLength(text) - text.count(QStringLiteral("\r\n"));
        // Example: 4,000 characters held, 10 selected and 15 pasted gives 4,000 − 10 + 15 = 4,005.
        const qsizetype after = length - SiteNotesLength(QStringView(now).sliced(start, end - start)) + added;
        // Text that does not make the notes longer passes even over the limit, so notes that are
        // already too long can still be shortened or edited.
        if (after > MaxSiteNotesLength && after > length) {
            if (refused_)
                refused_(after);
            return false;
        }
        if (!anywhere_)
            fitWrapTo(QString(now.left(start) + text + now.mid(end)));
        return true;
    }

    std::function<void(qsizetype)> refused_;
    bool anywhere_ = false;
};

namespace {
// A single-line box 315 twips high. maxLength caps both typed and set text.
QLineEdit* makeBox(QWidget* parent, const QString& name, int maxLength, double left, double top, double width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setFont(dialogFont(8.25, false));
    setGeometryTwips(e, left, top, width, 315);
    return e;
}
} // namespace

// ---------------------------------------------------------------- DialDataBase

DialDataBase::DialDataBase(ProgramState& state, SiteDatabase& db, UiServices& ui, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(true)), state_(state), ui_(ui), model_(db)
{
    setObjectName(WindowName::DialDataBase);
    setWindowTitle("Site Selection");
    setFixedSizeTwips(this, 7200, 4380);

    SSFrame2 = new QGroupBox("Available Sites", this);
    SSFrame2->setObjectName("SSFrame2");
    setGeometryTwips(SSFrame2, 120, 120, 2895, 3750);
    DBList1 = new QListWidget(SSFrame2);
    DBList1->setObjectName("DBList1");
    DBList1->setUniformItemSizes(true);
    setGeometryTwips(DBList1, 120, 300, 2655, 3330);

    SSFrame3 = new QGroupBox("Site", this);
    SSFrame3->setObjectName("SSFrame3");
    setGeometryTwips(SSFrame3, 3135, 120, 3945, 3255);
    Label1 = makeConnectionLabel(SSFrame3, "Label1", "Name:", 120, 330, 900);
    txtSite = makeBox(SSFrame3, "txtSite", SiteNameLength, 1080, 300, 2715);
    Label2 = makeConnectionLabel(SSFrame3, "Label2_0", "Address:", 120, 750, 900);
    txtNumber = makeBox(SSFrame3, "txtNumber", SiteNumberLength, 1080, 720, 2715);
    Info_Label = makeLabel(SSFrame3, "Info_Label_1",
                           "For a modem dial-up use the site phone number. When connecting via the ethernet or "
                           "wireless connection use the device serial number instead.",
                           dialogFont(7.5, false), Colours::Navy, true);
    setGeometryTwips(Info_Label, 120, 1050, 3675, 735);
    Label3 = makeConnectionLabel(SSFrame3, "Label3", "Notes:", 120, 1800, 900);
    // A refusal is reported with both the limit and the length the notes would have had, as
    // grouped numbers.
    notes_ = new SiteNotesBox(SSFrame3, [&ui](qsizetype wouldBe) {
        ui.PostPlatformMessage(MessageIcon::Exclamation, QString(),
                               QString("The notes of a site hold at most %1 characters; with this text they would "
                                       "have %2, so it was not added.")
                                   .arg(GroupedNumber(MaxSiteNotesLength), GroupedNumber(wouldBe)));
    });
    Text1 = notes_;
    Text1->setObjectName("Text1");
    Text1->setFont(dialogFont(8.25, false));
    setGeometryTwips(Text1, 1080, 1770, 2715, 1320);

    const double top = 3495, width = 750;
    sscAddNew = makeConnectionButton(this, "sscAddNew", "New", 3135, top, width);
    sscDelete = makeConnectionButton(this, "sscDelete", "Delete", 3935, top, width);
    // The button reads Connect for ConnectionType 100 and Dial otherwise.
    sscDial = makeConnectionButton(this, "sscDial", state.port.ConnectionType == 100 ? "Connect" : "Dial", 4735, top, width);
    sscManual = makeConnectionButton(this, "sscManual", "Manual", 5535, top, width);
    sscCancel = makeConnectionButton(this, "sscCancel", "Cancel", 6335, top, width);

    connect(sscAddNew, &QPushButton::clicked, this, &DialDataBase::addNewClicked);
    connect(sscDelete, &QPushButton::clicked, this, &DialDataBase::deleteClicked);
    connect(sscDial, &QPushButton::clicked, this, &DialDataBase::dialClicked);
    connect(sscManual, &QPushButton::clicked, this, &DialDataBase::manualClicked);
    connect(sscCancel, &QPushButton::clicked, this, &DialDataBase::cancelClicked);
    connect(DBList1, &QListWidget::currentRowChanged, this, &DialDataBase::listRowChanged);
    // textEdited fires only on user edits, so setText in refresh never writes back into the model.
    connect(txtSite, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.site = t;
        sscAddNew->setEnabled(model_.addEnabled());
    });
    connect(txtNumber, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.number = t;
        // The number affects whether Add is possible only while adding.
        if (model_.adding)
            sscAddNew->setEnabled(model_.addEnabled());
    });
    // textChanged also fires on setNotes, so refreshing_ keeps refresh's own change out of the
    // model.
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] {
        if (!refreshing_)
            model_.notes = Text1->toPlainText();
    });
    // The filter handles Enter in all three widgets and focus leaving the address box.
    for (QObject* o : {static_cast<QObject*>(txtSite), static_cast<QObject*>(txtNumber),
                       static_cast<QObject*>(DBList1)})
        o->installEventFilter(this);

    PlaceDialog(this, mainWindow);
    // The site dialled last is loaded as the current one. A failed load is reported, but the
    // window still opens.
    report(model_.load(state.connection.DialedSiteName));
    refresh();
}

// Rebuilds everything from the model. refreshing_ stays set throughout, so the list's row change
// and the notes' textChanged are ignored.
void DialDataBase::refresh()
{
    refreshing_ = true;
    const bool adding = model_.adding;
    DBList1->clear();
    for (const SiteEntry& e : model_.rows)
        DBList1->addItem(ShownSiteName(e));
    // While adding, no row is selected.
    if (!adding && model_.current >= 0)
        DBList1->setCurrentRow(model_.current);
    txtSite->setText(model_.site);
    txtNumber->setText(model_.number);
    // The notes are replaced only when they differ, because setPlainText would reset the cursor
    // and undo history while the user types.
    if (Text1->toPlainText() != model_.notes)
        notes_->setNotes(model_.notes);
    txtSite->setReadOnly(!adding);
    sscAddNew->setText(adding ? "Add" : "New");
    sscAddNew->setEnabled(model_.addEnabled());
    sscDelete->setEnabled(!adding && model_.hasEntries());
    sscDial->setEnabled(!adding && model_.hasEntries());
    sscManual->setEnabled(!adding);
    DBList1->setEnabled(!adding);
    refreshing_ = false;
}

void DialDataBase::report(bool ok)
{
    if (!ok)
        ShowConnectionWarning(ui_, model_.error());
}

// Returns true when the edits were written. On failure it returns true only when none of the three
// cases below holds, and then the window closes with the failure already shown.
bool DialDataBase::writeEditsBeforeClosing(bool dialling)
{
    if (model_.commitEdits())
        return true;
    report(false);
    refresh();
    // Another program holds the file: the window stays with the edits in its
    // boxes, and the same button writes them once the file is free. It stays
    // too when the list now shows the sites as they are (the entry was no
    // longer stored as read), and before dialling an address other than the
    // one typed.
    return !model_.inUse() && !model_.listReread() && !(dialling && model_.numberKept());
}

void DialDataBase::showEvent(QShowEvent* event)
{
    // Focus and row are set after the base show, so they land on a visible list.
    QDialog::showEvent(event);
    if (model_.hasEntries() && DBList1->isEnabled()) {
        DBList1->setFocus();
        DBList1->setCurrentRow(model_.current);
    }
}

void DialDataBase::listRowChanged(int row)
{
    // Ignores rows set by refresh, any row while adding, a cleared list (-1) and the row that is
    // already current.
    if (refreshing_ || model_.adding || row < 0 || row == model_.current)
        return;
    report(model_.select(row));
    refresh();
}

bool DialDataBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtNumber && event->type() == QEvent::FocusOut && !refreshing_) {
        // An address emptied on a stored site is handed to the model through numberLeft, and the
        // boxes are then reloaded.
        if (!model_.adding && model_.number.isEmpty()) {
            report(model_.numberLeft());
            refresh();
        }
    }
    // Enter from these three widgets never reaches the dialog. On the list it dials if Dial is
    // enabled. In the name box it moves to the address only while adding and only when a name is
    // typed. In the address box it moves to the notes only while adding.
    if (IsEnterKey(event)) {
        if (watched == DBList1) {
            if (sscDial->isEnabled())
                dialClicked();
            return true;
        }
        if (watched == txtSite) {
            if (!txtSite->isReadOnly() && !txtSite->text().isEmpty())
                txtNumber->setFocus();
            return true;
        }
        if (watched == txtNumber) {
            if (!txtSite->isReadOnly())
                Text1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DialDataBase::addNewClicked()
{
    // The first press only switches to adding, which turns the button into Add. The second press
    // reads the boxes, checks the address and adds.
    if (!model_.adding) {
        model_.startNew();
        refresh();
        txtSite->setFocus();
        return;
    }
    model_.site = txtSite->text();
    model_.number = txtNumber->text();
    model_.notes = Text1->toPlainText();
    if (!IsSendableModemText(model_.number)) {
        ShowConnectionWarning(ui_, "The address holds characters that cannot be sent.");
        return;
    }
    switch (model_.add()) {
    case SiteSelection::AddOutcome::Added:
        break;
    case SiteSelection::AddOutcome::Failed:
        report(false);
        return;
    case SiteSelection::AddOutcome::Exists: {
        const QString text = "Site name: \"" + model_.site + "\" already exists.  Overwrite current entry ?";
        // Answer 1, the Yes button, overwrites the stored entry. No stays in adding with the typed
        // values.
        if (ui_.ShowMessageBox(7780, 1800, 1, "Yes", "No", QString(), text) == 1) {
            report(model_.overwriteExisting());
        } else {
            model_.keepAdding();
            refresh();
            txtSite->setFocus();
            return;
        }
        break;
    }
    }
    refresh();
}

void DialDataBase::deleteClicked()
{
    if (model_.adding || !model_.hasEntries())
        return;
    report(model_.removeCurrent());
    refresh();
}

void DialDataBase::dialClicked()
{
    if (model_.adding || !model_.hasEntries())
        return;
    // Checked before anything is written, so an address that cannot be sent is neither stored nor
    // dialled.
    if (!IsSendableModemText(model_.number)) {
        ShowConnectionWarning(ui_, "The address holds characters that cannot be sent.");
        return;
    }
    if (!writeEditsBeforeClosing(true))
        return;
    // dialEntry reads DialSequence after the window closes to decide whether DialEntry or DialProc
    // follows.
    state_.shell.modem.DialSequence = model_.number;
    state_.connection.DialedSiteName = model_.site;
    state_.shell.CancelRequest = false;
    done(QDialog::Accepted);
}

void DialDataBase::manualClicked()
{
    if (model_.adding)
        return;
    if (!writeEditsBeforeClosing(false))
        return;
    // An empty sequence makes dialEntry ask for the address in DialEntry.
    state_.shell.modem.DialSequence.clear();
    state_.shell.CancelRequest = false;
    done(QDialog::Accepted);
}

void DialDataBase::cancelClicked()
{
    // While adding, Cancel only leaves adding and the window stays open. Otherwise the model
    // rereads the sites, and CancelRequest stops dialEntry's chain.
    if (model_.adding) {
        report(model_.cancelAdding());
        refresh();
        return;
    }
    report(model_.reread());
    state_.shell.CancelRequest = true;
    done(QDialog::Rejected);
}

// ---------------------------------------------------------------- DialEntry

DialEntry::DialEntry(ProgramState& state, UiServices& ui, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(true)), state_(state), ui_(ui)
{
    setObjectName(WindowName::DialEntry);
    setWindowTitle("Dial/Connect Sequence");
    setFixedSizeTwips(this, 4800, 1560);
    lblDailSeq = makeConnectionLabel(this, "lblDailSeq", "Address:", 240, 330, 900);
    tbxDialSeq = makeBox(this, "tbxDialSeq", SiteNumberLength, 1140, 300, 3360);
    butOk = makeConnectionButton(this, "butOk", "Ok", 1440, 840, 1095);
    butCancel = makeConnectionButton(this, "butCancel", "Cancel", 2700, 840, 1095);
    connect(butOk, &QPushButton::clicked, this, &DialEntry::okClicked);
    // Return in the box acts as Ok.
    connect(tbxDialSeq, &QLineEdit::returnPressed, this, &DialEntry::okClicked);
    connect(butCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    PlaceDialog(this, mainWindow);
    tbxDialSeq->clear();
}

void DialEntry::okClicked()
{
    const QString text = tbxDialSeq->text();
    // An empty address is refused first, then one with characters that cannot be sent. Only then
    // is the text stored.
    if (text.isEmpty()) {
        ui_.ShowMessageBox(4890, 1800, 1, QString(), QString(), QString(), "You must enter at least one digit.");
        return;
    }
    if (!IsSendableModemText(text)) {
        ShowConnectionWarning(ui_, "The address holds characters that cannot be sent.");
        return;
    }
    state_.shell.modem.DialSequence = text;
    done(QDialog::Accepted);
}

// ---------------------------------------------------------------- DialProc

DialProc::DialProc(ProgramState& state, LinkEngine& engine, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(false)), state_(state), engine_(engine)
{
    setObjectName(WindowName::DialProc);
    const bool tcp = state.port.ConnectionType == 100;
    setWindowTitle(tcp ? "Connect" : "Dial");
    setFixedSizeTwips(this, 4500, 2160);
    lblStatus = makeLabel(this, "lblStatus", "Initializing . . .", dialogFont(9.75, true), Colours::Navy, false);
    lblStatus->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblStatus, 120, 240, 4260, 285);
    Label1 = makeConnectionLabel(this, "Label1", "Time Remaining:", 900, 720, 1620);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblTime = makeConnectionLabel(this, "lblTime", QString(), 2640, 720, 900);
    lblContinue = makeLabel(this, "lblContinue", "Press Cancel to continue ...", dialogFont(8.25, false),
                            Colours::Black, false);
    lblContinue->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblContinue, 120, 1110, 4260, 255);
    lblContinue->hide();
    butCancel = makeConnectionButton(this, "butCancel", "Cancel", 1700, 1560, 1095);
    connect(butCancel, &QPushButton::clicked, this, &DialProc::reject);

    PlaceDialog(this, mainWindow);
    // For ConnectionType 100, the shared reply timeout takes the file-command value. The change
    // stays after the window closes.
    if (tcp)
        state.timeouts.ReplyTimeoutTicks = state.timeouts.FileCommandTicks;
    // Moves the window up 550 twips from where PlaceDialog put it.
    move(x(), y() - twipsToPixels(550));
}

void DialProc::setStatus(const QString& text)
{
    lblStatus->setText(text);
}

void DialProc::setStatusAlarm(bool red)
{
    QPalette pal = lblStatus->palette();
    // Red signals an alarm; false returns the status to the label's normal navy.
    pal.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : Colours::Navy);
    lblStatus->setPalette(pal);
}

void DialProc::setTimeRemaining(const QString& caption, const QString& time)
{
    Label1->setText(caption);
    lblTime->setText(time);
}

void DialProc::showContinue()
{
    lblContinue->show();
}

void DialProc::closeWindow()
{
    // closed_ makes closing happen once. A close that comes before exec makes exec return the
    // stored result at once, without showing the window.
    if (closed_)
        return;
    closed_ = true;
    done(QDialog::Accepted);
}

int DialProc::exec()
{
    if (closed_)
        return result();
    return QDialog::exec();
}

void DialProc::reject()
{
    // A relay connection that is given up closes its socket first.
    if (state_.port.ConnectionType == 100)
        engine_.CloseLink();
    if (closed_)
        return;
    closed_ = true;
    done(QDialog::Rejected);
}

// ---------------------------------------------------------------- ModemCntl

ModemCntl::ModemCntl(ModemSettings& settings, UiServices& ui, QWidget* mainWindow)
    : QDialog(mainWindow, fixedDialogFlags(true)), settings_(settings), ui_(ui)
{
    setObjectName(WindowName::ModemCntl);
    setWindowTitle("Modem Controls");
    setFixedSizeTwips(this, 5760, 3900);
    // captions, values and okClicked's targets follow the same order; the three arrays must stay
    // aligned.
    static const char* const captions[7] = {"Modem Initialization:", "Dialing Prefix:", "Dialing Sequence:",
                                            "Dialing Suffix:", "Modem Escape:", "Modem Answer:", "Modem Hangup:"};
    const QString values[7] = {settings.ModemInitString, settings.DialPrefix, settings.DialSequence,
                               settings.DialSuffix, settings.ModemEscape, settings.ModemAnswer,
                               settings.ModemHangup};
    for (int i = 0; i < 7; ++i) {
        // Rows are 420 twips apart, and each label sits 30 twips below the top of its box.
        Label[i] = makeConnectionLabel(this, QString("Label_%1").arg(i), captions[i], 240, 270 + i * 420, 2100);
        // The dialing sequence keeps all 48 characters the site windows allow.
        Tbox[i] = makeBox(this, QString("Tbox_%1").arg(i), i == 2 ? SiteNumberLength : 32, 2400, 240 + i * 420,
                          3120);
        Tbox[i]->setText(values[i]);
    }
    but_OK = makeConnectionButton(this, "but_OK", "OK", 1440, 3300, 1095);
    but_Cancel = makeConnectionButton(this, "but_Cancel", "Cancel", 3120, 3300, 1095);
    connect(but_OK, &QPushButton::clicked, this, &ModemCntl::okClicked);
    connect(but_Cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    PlaceDialog(this, mainWindow);
}

void ModemCntl::okClicked()
{
    // All seven are checked before any is written, so a refusal leaves the settings unchanged and
    // puts the focus on the offending box.
    for (int i = 0; i < 7; ++i) {
        if (!IsSendableModemText(Tbox[i]->text())) {
            QString name = Label[i]->text();
            // chop drops the caption's trailing colon.
            name.chop(1);
            ShowConnectionWarning(ui_, "The setting \"" + name + "\" holds characters that cannot be sent to the modem.");
            Tbox[i]->setFocus();
            return;
        }
    }
    QString* const targets[7] = {&settings_.ModemInitString, &settings_.DialPrefix, &settings_.DialSequence,
                                 &settings_.DialSuffix, &settings_.ModemEscape, &settings_.ModemAnswer,
                                 &settings_.ModemHangup};
    for (int i = 0; i < 7; ++i)
        *targets[i] = Tbox[i]->text();
    done(QDialog::Accepted);
}

} // namespace kv
