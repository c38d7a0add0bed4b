#pragma once
// "Tone Decoder and Analysis": plays one side of the companion audio
// recording and lists the DTMF digits, fixed tones, SIT sequences and pauses
// that the tone detector hears, with the spectrum of the block being heard.
// Opened modally by the capture viewer's Decode Tones menu; it reads the file
// named by the audio path and changes only the decode option (0 network,
// 1 site). It can be closed only while idle.

#include "priviewer/ToneDecodeSession.h"
#include "priviewer/ToneDetector.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace kv {

class ProgramHost;
class UiServices;

// Registers WindowName::DTMFDecode with the application's windows: shown modally on
// the file named by the viewer's AudioFileName, with the General setting
// DecodeOption as its side.
void installToneDecoder(ProgramHost& app);

// The spectrum of the audio being heard: 16 bands from 0 to 4000 Hz.
class SpectrumView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Bands = 16;
    explicit SpectrumView(QWidget* parent = nullptr);
    // Keeps the last 32 ms of the block; refresh() shows them.
    void showBlock(const std::int16_t* samples, int count);
    // Computes and repaints the bands of the latest block, if one came since.
    void refresh();
    void clear();
    // Levels of the bands in dB against a full-scale sine.
    const std::vector<double>& bands() const { return bands_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    tone::HannSpectrum spectrum_;
    std::vector<std::int16_t> latest_;
    bool pending_ = false;
    std::vector<double> bands_;
};

// Without a player the window plays on the audio output (silently when
// there is none); without a detector it uses the program's own.
struct DTMFDecodeParts {
    tone::BlockPlayer* player = nullptr;
    tone::ToneAnalyzer* detector = nullptr;
};

class DTMFDecode : public QDialog {
    Q_OBJECT
public:
    using Parts = DTMFDecodeParts;
    DTMFDecode(QWidget* mainWindow, UiServices& ui, QString audioPath, int& decodeOption, Parts parts = {});
    ~DTMFDecode() override;

    tone::ToneDecodeSession& session() { return *session_; }

    QLabel* lblDecode = nullptr;
    QRadioButton* optDecode[2] = {nullptr, nullptr};
    QGroupBox* ssfAnalysis = nullptr;
    QPlainTextEdit* txtToneAnalysis = nullptr;
    QGroupBox* ssfSpectrum = nullptr;
    SpectrumView* SpectrumView1 = nullptr;
    QPushButton* butStart = nullptr;
    QPushButton* butClose = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void onStartClicked();
    void applyState(tone::DecodeState s);
    // The text and the spectrum are brought up to date at most 30 times a
    // second while a run goes on, and at once when its state changes.
    void displayChanged();
    void refreshDisplay();

    UiServices& ui_;
    QString audioPath_;
    int& decodeOption_;
    std::unique_ptr<tone::BlockPlayer> ownPlayer_;
    std::unique_ptr<tone::ToneAnalyzer> ownDetector_;
    std::unique_ptr<tone::ToneDecodeSession> session_;
    QString pendingText_;
    QTimer* displayTimer_ = nullptr;
    QElapsedTimer lastDisplay_;
};

} // namespace kv
