#pragma once
// The Events panel of the main window ("Captured Events"): six rows of the event
// memory, each day's records under a row with their date, a scroll bar whose
// value is the record at the top of the view, and a fill gauge of the memory
// (green, yellow from 100, red from 190 records; the caption bar turns red when
// all 200 are held). It draws itself from the event memory whenever the scroll
// bar's value changes; the writers of the memory move the scroll bar.

#include "core/EventRecord.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <array>

namespace kv {

class Events : public QWidget, public EventsView {
    Q_OBJECT
public:
    explicit Events(const EventMemoryState& memory, QWidget* parent = nullptr);

    // Placement at load: under the Results panel, as wide as the main window
    // less 120 twips, as high as the caption, the header strip and the scroll bar.
    void placeFor(int mainWindowWidth, int resultsPanelHeight);

    int scrollMinimum() const override { return VScroll1->minimum(); }
    int scrollMaximum() const override { return VScroll1->maximum(); }
    int scrollValue() const override { return VScroll1->value(); }
    void setScrollMinimum(int value) override { VScroll1->setMinimum(value); }
    void setScrollMaximum(int value) override { VScroll1->setMaximum(value); }
    void setScrollValue(int value) override { VScroll1->setValue(value); }
    std::uint32_t captionBarColour() const override { return barColour_; }
    void setCaptionBarColour(std::uint32_t colour) override;
    void setGaugeValue(int value) override { Gauge1->setValue(std::clamp(value, 0, 200)); }
    void clearRows() override;

    std::uint32_t gaugeColour() const { return gaugeColour_; }

    QWidget* Picture1 = nullptr;
    QLabel* lblCaption = nullptr;
    QWidget* Picture3 = nullptr;
    QLabel* lblDateTime = nullptr;
    QLabel* lblNCaption = nullptr;
    QLabel* lblSCaption = nullptr;
    std::array<QLabel*, EventRowsShown> lblDate{};
    std::array<QLabel*, EventRowsShown> lblNetwork{};
    std::array<QLabel*, EventRowsShown> lblSite{};
    QProgressBar* Gauge1 = nullptr;
    QScrollBar* VScroll1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void redraw(int top);
    void setGaugeColour(std::uint32_t colour);
    void keepScrollBarRight();
    void layoutParts();

    const EventMemoryState& memory_;
    std::uint32_t barColour_ = 0x808080;
    std::uint32_t gaugeColour_ = 0;
};

} // namespace kv
