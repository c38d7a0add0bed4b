#pragma once
// The controls panel under the front panel: the site of the unit the link talks
// to (with the list of a daisy chain's units to switch between), the line code
// and framing labels, and the Clear Events and Clear Results buttons.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace kv {

struct ProgramState;
class LinkEngine;
class UiServices;

// A label that reports a left click (the drop-down arrow of the site display).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class ControlsForm : public QWidget {
    Q_OBJECT
public:
    ControlsForm(ProgramState& state, LinkEngine& engine, UiServices& ui, QWidget* parent = nullptr);

    static constexpr int DesignWidth = 3810;   // twips
    static constexpr int FullSiteWidth = 3375;
    static constexpr int ChainSiteWidth = 3060;

    QGroupBox* frmSite = nullptr;
    QWidget* picSite = nullptr;
    QLabel* Site = nullptr;
    ClickLabel* picDropDown = nullptr;
    QComboBox* cbxSite = nullptr;
    QGroupBox* frmLineCode = nullptr;
    QLabel* lblLineCoding = nullptr;
    QGroupBox* frmFraming = nullptr;
    QLabel* lblFraming = nullptr;
    QPushButton* ClrEvntMem = nullptr;
    QPushButton* ClrResults = nullptr;

    // Wired by the application.
    std::function<int()> selectedSite;                 // SelectedSite of link establishment
    std::function<void(int)> setSelectedSite;
    std::function<void()> clearLinkDisplays;           // ClearLinkDisplays of the link-loss code
    std::function<void()> showLinkDownState;           // ShowLinkDownState of the link-loss code
    std::function<void()> clearEventsDisplay;          // the Events panel emptied, caption bar green

    // The site display: opening the list, a choice (user or code), leaving it.
    void openSiteList();
    void siteChosen(int index);
    void closeSiteList();
    // Sets the list's selection as code does; runs the choice like a click.
    void selectSite(int index);

    // Display states written by the link code.
    void setSiteWidth(int twips);
    int siteWidthTwips() const { return siteWidth_; }
    void fillSiteList(const QStringList& names, int selected);

    void clearEventsClicked();
    void clearResultsClicked();

    // Load placement: under the front panel, as tall as the results panel
    // minus the front panel (pixels).
    QRect loadGeometry(const QSize& frontpanel, const QSize& results) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramState& state_;
    LinkEngine& engine_;
    UiServices& ui_;
    int siteWidth_ = FullSiteWidth;
};

} // namespace kv
