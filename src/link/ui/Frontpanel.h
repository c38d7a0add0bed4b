#pragma once
// The front panel: the link panel, the "Restart Link" button, the eight status
// lamps, and the link timer whose tick drives the engine.

#include "link/LinkDisplay.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>

namespace kv {

class LinkEngine;

// A round status lamp; its fill colour is what the engine paints.
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr);
    void setColour(std::uint32_t colour);
    std::uint32_t colour() const { return colour_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::uint32_t colour_ = 0x808080;
};

class Frontpanel : public QWidget, public LinkDisplay {
    Q_OBJECT
public:
    explicit Frontpanel(LinkEngine& engine, QWidget* parent = nullptr);

    void setLamp(int index, std::uint32_t colour) override;
    std::uint32_t lamp(int index) const override;
    void setLinkCaption(const QString& text) override;
    QString linkCaption() const override;
    int linkBevel() const override;
    void setLinkBevel(int bevel) override;
    bool restartButtonVisible() const override;
    void setRestartButtonVisible(bool visible) override;

    // Starts the link timer at the engine's tick interval.
    void startTimer1();
    void stopTimer1();
    QTimer& timer1() { return Timer1; }

    QLabel* pnlLink = nullptr;
    QPushButton* butRestartLink = nullptr;
    std::array<Lamp*, 8> LEDStat{};

private:
    LinkEngine& engine_;
    QTimer Timer1;
    int bevel_ = 1;
    bool restartVisible_ = false;
};

} // namespace kv
