#pragma once
// The history window: the unit's closed periods of the last 24 hours (15-minute
// periods) or the last 7 days (hour periods), newest first, and the results of
// the selected period. While it is open it asks the unit for newly closed
// periods, taking turns with the status poll, and puts them on top.
//
// It reaches the unit through tasks 13 (the list), 14 (one period) and 15 (the
// newest period) and hears back through its mailbox (HistoryCode).

#include "core/Mailbox.h"
#include "results/HistoryReplies.h"

#include <QDialog>
#include <array>

class QLabel;
class QListWidget;
class QPushButton;

namespace kv {

class LinkEngine;
class UiServices;
struct ProgramState;

namespace HistoryText {
inline const QString NoPeriods = "No History periods available.";
inline const QString Busy = "The unit is busy. Please try again.";
}

class History : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    History(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner);
    ~History() override;

    // Load: asks the unit for its period list. False when the request was
    // refused (the reason was shown): the window is not to be shown.
    bool load();
    // Unload: whatever closed the window (Close, a time-out, link loss).
    void unload();

    void onMailbox(const QString& code) override;
    void done(int result) override;

    QLabel* Label14 = nullptr;                 // "Available Periods"
    QListWidget* List1 = nullptr;
    QLabel* imgIcon = nullptr;
    QWidget* Picture2 = nullptr;               // the results panel's caption bar
    QLabel* lblCaption = nullptr;
    std::array<QLabel*, 10> RowLabels{};       // Label1..Label10
    QLabel* Label11 = nullptr;                 // "Network"
    QLabel* Label12 = nullptr;                 // "Site"
    std::array<QLabel*, 9> NRslt{};
    std::array<QLabel*, 10> SRslt{};
    QLabel* Label13 = nullptr;                 // "Status:"
    std::array<QLabel*, 5> Nstat{};
    std::array<QLabel*, 5> Sstat{};
    QLabel* lblStatus = nullptr;
    QPushButton* sscClose = nullptr;
    QLabel* lblMailbox = nullptr;

    std::uint32_t barColour() const { return bar_; }
    const HistoryList& periods() const { return list_; }

private:
    void onSelection(int row);
    void readSelected();
    void showPeriodList();
    void showPeriod();
    void showNewPeriod();
    void clearPanel();
    void setBar(std::uint32_t colour);
    void loadingNotice(bool on);
    bool request(int code);
    static void setIfDiffers(QLabel* label, const QString& text);

    LinkEngine& engine_;
    ProgramState& state_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    HistoryList list_;
    std::uint32_t bar_ = HistoryBarGrey;
    bool rereadPending_ = false;  // the shown period was not the selected one: read it after the refresh
    bool rereadTried_ = false;    // that read has been made for this selection
    bool closing_ = false;
    bool unloaded_ = false;
};

} // namespace kv
