#pragma once
// Stand-ins for what the status poll writes outside the engine: the Results and
// Events panels, the windows and state reached through its shell, and the
// live-test windows' mailboxes.

#include "core/EventRecord.h"
#include "core/ResultsRecord.h"
#include "core/Mailbox.h"
#include "link/StatusPoll.h"
#include "support/PanelFakes.h"

#include <QHash>
#include <QStringList>
#include <functional>

namespace kvtest {

struct FakeShell : kv::StatusPollShell {
    kv::UnitStatus* unit = nullptr;  // when set, ShowLinkUpState sets LinkEstablished
    int linkUpCalls = 0;
    int siteScans = 0;
    int framingMode = 0;
    int framingFormat = -1;
    QString framingCaption, siteCaption, siteName = "KELVARA SITE 1";
    bool menus[3] = {false, false, false};
    int menuWrites = 0;
    bool loginDone = false;
    int beeps = 0;
    int flashUnloads = 0;
    int flashReopens = 0;
    bool oldFirmwarePending = false;
    int oldFirmwareShown = 0;
    std::function<void()> duringOldFirmware;

    void ShowLinkUpState() override
    {
        ++linkUpCalls;
        if (unit)
            unit->LinkEstablished = true;
    }
    void RequestSiteScan() override { ++siteScans; }
    int FramingMode() const override { return framingMode; }
    int FramingFormat() const override { return framingFormat; }
    void SetFramingFormat(int f) override { framingFormat = f; }
    QString SiteName() const override { return siteName; }
    QString FramingCaption() const override { return framingCaption; }
    void SetFramingCaption(const QString& t) override { framingCaption = t; }
    QString SiteCaption() const override { return siteCaption; }
    void SetSiteCaption(const QString& t) override { siteCaption = t; }
    bool MenuEnabled(Menu m) const override { return menus[m]; }
    void SetMenuEnabled(Menu m, bool on) override
    {
        menus[m] = on;
        ++menuWrites;
    }
    bool LoginDone() const override { return loginDone; }
    void Beep() override { ++beeps; }
    void UnloadFlashDrive() override { ++flashUnloads; }
    void ReopenFlashDrive() override { ++flashReopens; }
    bool OldFirmwareWarningPending() const override { return oldFirmwarePending; }
    void ClearOldFirmwareWarning() override { oldFirmwarePending = false; }
    void ShowOldFirmware() override
    {
        ++oldFirmwareShown;
        if (duringOldFirmware)
            duringOldFirmware();
    }
};

// A live-test window: records the codes posted to it and the reply lines it saw.
struct FakeLiveWindow : kv::MailboxWindow {
    const kv::StatusPollState* poll = nullptr;
    QStringList codes;
    QList<QByteArray> seenLines;  // lines 13.. at the post
    void onMailbox(const QString& code) override
    {
        codes << code;
        for (int i = 13; i < kv::ReplyLineCapacity; ++i)
            seenLines << poll->ReplyLines[i];
    }
};

} // namespace kvtest
