#pragma once
// What the connection tests share: a dial window that records what the tasks
// write, user interfaces that count or really show the wait box, and a script
// that answers the site window and watches the dial window.

#include "connection/DialView.h"
#include "connection/ui/DialWindows.h"
#include "state/ProgramState.h"
#include "core/ui/DisInput.h"
#include "support/Fakes.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace kvtest {

struct RecordingDialView : kv::DialView {
    QString status, caption, time;
    bool alarm = false, continueShown = false;
    int closed = 0;
    void setStatus(const QString& t) override { status = t; }
    void setStatusAlarm(bool red) override { alarm = red; }
    void setTimeRemaining(const QString& c, const QString& t) override
    {
        caption = c;
        time = t;
    }
    void showContinue() override { continueShown = true; }
    void closeWindow() override { ++closed; }
};

// Counts the tasks' unloads of the wait box.
struct WaitBoxCountingUi : RecordingUi {
    int waitBoxesClosed = 0;
    void CloseWaitBox() override { ++waitBoxesClosed; }
};

// Shows the real wait box over the task that runs beneath it.
struct WaitBoxUi : RecordingUi {
    kv::ProgramState* state = nullptr;
    QStringList waitBoxes;
    void ShowWaitBox(const QString& text, const std::function<void()>& startTask) override
    {
        waitBoxes << text;
        kv::DisInput::ShowWaitBox(*state, this, nullptr, text, startTask);
    }
    void CloseWaitBox() override { kv::DisInput::UnloadAll(); }
};

// Answers the program's modal windows: the site window chooses siteToChoose
// and presses Dial (Connect); the dial window runs for real while its status
// is sampled, and Cancel is pressed once cancelWhen says so.
struct DialScript {
    QString siteToChoose;
    QStringList statuses;
    bool continueShown = false;
    std::function<bool(kv::DialProc&)> cancelWhen;
    std::function<void()> onSample;

    int answer(QDialog& d)
    {
        if (auto* sites = qobject_cast<kv::DialDataBase*>(&d)) {
            const auto found = sites->DBList1->findItems(siteToChoose, Qt::MatchExactly);
            if (!found.isEmpty())
                sites->DBList1->setCurrentItem(found.first());
            sites->sscDial->click();
            return sites->result();
        }
        if (auto* proc = qobject_cast<kv::DialProc*>(&d)) {
            QTimer sampler;
            QObject::connect(&sampler, &QTimer::timeout, [this, proc] {
                const QString s = proc->lblStatus->text();
                if (statuses.isEmpty() || statuses.last() != s)
                    statuses << s;
                continueShown = continueShown || proc->lblContinue->isVisible();
                if (onSample)
                    onSample();
                if (cancelWhen && cancelWhen(*proc))
                    proc->butCancel->click();
            });
            sampler.start(10);
            return proc->exec();
        }
        return int(QDialog::Rejected);
    }
};

} // namespace kvtest
