#pragma once
// The Results panel of the main window: the current period's caption, the nine
// counter pairs of the network and site sides, the clock slips, the alarm rows
// and the power-failure / partial-period line, under a caption bar whose colour
// tells whether anything is being counted. The status decoder fills it; the link
// clean-up puts it back to "--".

#include "core/ResultsRecord.h"

#include <QLabel>
#include <QWidget>
#include <array>

namespace kv {

class Results : public QWidget, public ResultsView {
    Q_OBJECT
public:
    explicit Results(QWidget* parent = nullptr);

    // Placement at load: right of the front panel, at the top, as wide as the
    // main window leaves (its width less the front panel's and 120 twips).
    void placeFor(int mainWindowWidth, int frontPanelWidth);

    QString text(Label label, int index = 0) const override;
    void setText(Label label, int index, const QString& text) override;
    std::uint32_t barColour() const override { return barColour_; }
    void setBarColour(std::uint32_t colour) override;

    QWidget* Picture1 = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* Label11 = nullptr;                 // "Network"
    QLabel* Label12 = nullptr;                 // "Site"
    std::array<QLabel*, 10> RowLabels{};       // Label1..Label10
    std::array<QLabel*, 9> NRslt{};
    std::array<QLabel*, 10> SRslt{};
    QLabel* Label13 = nullptr;                 // "Status:"
    std::array<QLabel*, 5> Nstat{};
    std::array<QLabel*, 5> Sstat{};
    QLabel* lblStatus = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* labelOf(Label label, int index) const;
    void layoutBar();
    std::uint32_t barColour_ = 0x808080;
};

} // namespace kv
