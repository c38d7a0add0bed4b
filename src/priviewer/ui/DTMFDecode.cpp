#include "priviewer/ui/DTMFDecode.h"
#include "core/WindowNames.h"

#include "core/UiServices.h"
#include "core/ui/ProgramHost.h"
#include "core/UiServices.h"
#include "link/LinkEngine.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "priviewer/ui/AudioSinkPlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <cmath>

namespace kv {

using tone::DecodeState;

namespace {
constexpr double WindowWidth = 5760;
constexpr double WindowHeight = 5475;
constexpr double ButtonWidth = 1335;
constexpr double ButtonHeight = 425;
constexpr double ButtonTop = 4896;
constexpr double FloorDb = -80.0;
// The display rate of a run: 30 times a second.
constexpr int DisplayIntervalMs = 33;
} // namespace

SpectrumView::SpectrumView(QWidget* parent)
    : QWidget(parent), spectrum_(256), latest_(std::size_t(spectrum_.size()), 0), bands_(Bands, FloorDb)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SpectrumView::showBlock(const std::int16_t* samples, int count)
{
    if (count < spectrum_.size())
        return;
    // The last 32 ms of the block.
    std::copy(samples + count - spectrum_.size(), samples + count, latest_.begin());
    pending_ = true;
}

void SpectrumView::refresh()
{
    if (!pending_)
        return;
    pending_ = false;
    spectrum_.compute(latest_.data());
    const auto& p = spectrum_.power();
    const int binsPerBand = (spectrum_.size() / 2) / Bands;
    const double norm = double(spectrum_.size()) * spectrum_.size() / 16.0; // |X|^2 of a unit sine's peak
    for (int b = 0; b < Bands; ++b) {
        double peak = 0;
        for (int k = b * binsPerBand; k < (b + 1) * binsPerBand; ++k)
            peak = std::max(peak, double(p[k]));
        const double amplitude = std::sqrt(peak / norm);
        bands_[b] = std::max(FloorDb, tone::LevelDb(amplitude));
    }
    update();
}

void SpectrumView::clear()
{
    pending_ = false;
    std::fill(bands_.begin(), bands_.end(), FloorDb);
    update();
}

void SpectrumView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const double w = double(width()) / Bands;
    for (int b = 0; b < Bands; ++b) {
        const double fraction = (bands_[b] - FloorDb) / -FloorDb;
        const int h = int(std::lround(fraction * height()));
        painter.fillRect(QRectF(b * w + 1, height() - h, w - 2, h), QColor(0, 192, 0));
    }
}

DTMFDecode::DTMFDecode(QWidget* mainWindow, UiServices& ui, QString audioPath, int& decodeOption, Parts parts)
    : QDialog(mainWindow, fixedDialogFlags(true)), ui_(ui), audioPath_(std::move(audioPath)),
      decodeOption_(decodeOption)
{
    setObjectName(WindowName::DTMFDecode);
    setWindowTitle("Tone Decoder and Analysis");
    setFixedSizeTwips(this, WindowWidth, WindowHeight);
    setFont(dialogFont(8.25, true));

    using enum ControlKind;
    using namespace RowFlag;
    placeControls(this, {
        {Label, lblDecode, "lblDecode", "Decode:", {1488, 252, 792, 264}},
        {Option, optDecode[0], "optDecode(0)", "Network", {2484, 228, 1200, 252}},
        {Option, optDecode[1], "optDecode(1)", "Site", {3744, 228, 684, 252}},
        {Group, ssfAnalysis, "ssfAnalysis", "Decoded Tones", {120, 624, 5544, 2412}},
    }, {dialogFont(8.25, true)});
    for (int i = 0; i < 2; ++i)
        connect(optDecode[i], &QRadioButton::clicked, this, [this, i] {
            decodeOption_ = i;
            session_->setSide(i);
        });
    txtToneAnalysis = makeControl<QPlainTextEdit>(ssfAnalysis, "txtToneAnalysis", {84, 288, 5376, 2004});
    txtToneAnalysis->setReadOnly(true);
    txtToneAnalysis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtToneAnalysis->setLineWrapMode(QPlainTextEdit::NoWrap);

    placeControls(this, {{Group, ssfSpectrum, "ssfSpectrum", "Spectrum", {120, 3096, 5544, 1608}}});
    SpectrumView1 = makeControl<SpectrumView>(ssfSpectrum, "SpectrumView1", {84, 288, 5376, 1200});

    placeControls(this, {
        {Button, butStart, "butStart", "Start",
         {WindowWidth / 2 - 60 - ButtonWidth, ButtonTop, ButtonWidth, ButtonHeight}, {}, DialogButton},
        {Button, butClose, "butClose", "Close", {WindowWidth / 2 + 60, ButtonTop, ButtonWidth, ButtonHeight}, {},
         DialogButton},
    });
    connect(butStart, &QPushButton::clicked, this, &DTMFDecode::onStartClicked);
    connect(butClose, &QPushButton::clicked, this, [this] {
        if (session_->state() == DecodeState::Idle)
            done(0);
    });

    tone::BlockPlayer* player = parts.player;
    if (!player) {
        ownPlayer_ = std::make_unique<tone::AudioSinkPlayer>();
        player = ownPlayer_.get();
    }
    tone::ToneAnalyzer* detector = parts.detector;
    if (!detector) {
        ownDetector_ = std::make_unique<tone::ToneDetector>();
        detector = ownDetector_.get();
    }
    displayTimer_ = new QTimer(this);
    displayTimer_->setSingleShot(true);
    connect(displayTimer_, &QTimer::timeout, this, &DTMFDecode::refreshDisplay);
    lastDisplay_.start();

    tone::DecodeView view;
    view.append = [this](const QString& text) {
        pendingText_ += text;
        displayChanged();
    };
    view.clearText = [this] {
        pendingText_.clear();
        txtToneAnalysis->clear();
    };
    view.stateChanged = [this](DecodeState s) {
        refreshDisplay();
        applyState(s);
    };
    view.warnCannotOpen = [this](const QString& path) {
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, "Kelvara II - System Warning",
                                "The audio file cannot be opened:\r\n" + path);
    };
    view.blockAnalysed = [this](const std::int16_t* s, int n) {
        SpectrumView1->showBlock(s, n);
        displayChanged();
    };
    session_ = std::make_unique<tone::ToneDecodeSession>(*detector, *player, view);

    PlaceDialog(this, mainWindow);
}

DTMFDecode::~DTMFDecode()
{
    session_.reset();
}

void DTMFDecode::displayChanged()
{
    if (displayTimer_->isActive())
        return;
    const qint64 since = lastDisplay_.elapsed();
    if (since >= DisplayIntervalMs)
        refreshDisplay();
    else
        displayTimer_->start(int(DisplayIntervalMs - since));
}

void DTMFDecode::refreshDisplay()
{
    displayTimer_->stop();
    lastDisplay_.restart();
    if (!pendingText_.isEmpty()) {
        // Lines end with CR LF; the box breaks at LF.
        QString shown;
        shown.swap(pendingText_);
        shown.remove(QLatin1Char('\r'));
        QTextCursor c(txtToneAnalysis->document());
        c.movePosition(QTextCursor::End);
        c.insertText(shown);
        txtToneAnalysis->moveCursor(QTextCursor::End);
    }
    SpectrumView1->refresh();
}

void DTMFDecode::showEvent(QShowEvent* e)
{
    if (decodeOption_ < 0 || decodeOption_ > 1)
        decodeOption_ = 0;
    optDecode[decodeOption_]->setChecked(true);
    session_->setSide(decodeOption_);
    QDialog::showEvent(e);
}

void DTMFDecode::onStartClicked()
{
    if (butStart->text() == "Start")
        session_->start(audioPath_);
    else
        session_->stop();
}

void DTMFDecode::applyState(DecodeState s)
{
    const bool idle = s == DecodeState::Idle;
    butStart->setText(s == DecodeState::Running ? "Stop" : "Start");
    butStart->setEnabled(s != DecodeState::Stopping);
    butClose->setEnabled(idle);
    lblDecode->setEnabled(idle);
    optDecode[0]->setEnabled(idle);
    optDecode[1]->setEnabled(idle);
    if (s == DecodeState::Stopping)
        ui_.SetPointer(Pointer::Hourglass);
    else if (idle)
        ui_.SetPointer(Pointer::Default);
}

void DTMFDecode::closeEvent(QCloseEvent* e)
{
    if (session_->state() != DecodeState::Idle) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void DTMFDecode::reject()
{
    // Escape and the close box: refused unless idle.
    if (session_->state() == DecodeState::Idle)
        QDialog::reject();
}

void installToneDecoder(ProgramHost& app)
{
    app.registerWindow(WindowName::DTMFDecode, [&app] {
        QPointer<DTMFDecode> window = new DTMFDecode(app.mainWindow(), app.ui(), app.state.viewer.AudioFileName,
                                                     app.state.shell.general.DecodeOption);
        app.execModal(WindowName::DTMFDecode, *window);
        delete window.data();
    });
}

} // namespace kv
