#pragma once
// The print job's window ("Printing"): opens the output (a text file or the
// printer), runs the job and shows its progress, with Cancel. It closes when
// the report is whole, when the job ends (PrintCode::Ended: Cancel, a failed read, link
// loss) and when the output cannot be opened (saying why).

#include "core/Mailbox.h"
#include "results/PrintJob.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace kv {

class EventsView;
class LinkEngine;
class UiServices;
struct PrintChoices;

class PrintAbt : public QDialog, public MailboxWindow {
    Q_OBJECT
public:
    PrintAbt(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, PrintChoices& choices,
             EventsView* events, QWidget* owner);
    ~PrintAbt() override;

    // Opens the output and starts the job. False when the window is not to be
    // shown (the output could not be opened and the reason was posted, or the
    // job ended at once: reports 4 and 10, or a refused request).
    bool load();
    void unload();

    void onMailbox(const QString& code) override;
    void done(int result) override;

    QLabel* lblStatus = nullptr;
    QPushButton* butCancel = nullptr;
    QLabel* lblMailbox = nullptr;

    PrintJob* job() const { return job_.get(); }

    // The settings groups' read lists, for the Setups report.
    std::function<bool(int listType, QList<CommandLine>& lines)> buildReadList;
    // Stops the unit's output when the window closes while the report's
    // fetch is still running.
    std::function<void()> stopFetch;

private:
    void post(const QString& message);

    LinkEngine& engine_;
    UiServices& ui_;
    MailboxRegistry& mailboxes_;
    PrintChoices& choices_;
    EventsView* events_;
    std::unique_ptr<ReportSink> sink_;
    std::unique_ptr<PrintJob> job_;
    bool unloaded_ = false;
};

} // namespace kv
