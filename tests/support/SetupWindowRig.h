#pragma once
// Setup windows over an engine on fake lines, shown without waiting (the
// end-to-end tests run them modally against the simulated unit): making one,
// opening it as its mailbox "1" does, and the command list OK queued.

#include "link/CommandListTask.h"
#include "setup/ui/SetupWindow.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

struct SetupWindowRig {
    EngineRig link;
    kv::MailboxRegistry mailboxes;

    kv::SetupContext context() { return kv::SetupContext{link.state, link.engine, mailboxes, nullptr}; }

    // The window shows without waiting; loaded, its mailbox reaches it.
    void prepare(kv::SetupWindow& w, bool loaded = true)
    {
        w.runModal = [](kv::SetupWindow& window) { window.show(); };
        if (loaded)
            mailboxes.setLoaded(w.name(), &w);
    }
    template <class W>
    std::unique_ptr<W> make(bool loaded = true)
    {
        auto w = std::make_unique<W>(context());
        prepare(*w, loaded);
        return w;
    }
    // Opens the window as its mailbox "1" does, and makes it the active window.
    void open(kv::SetupWindow& w)
    {
        w.onMailbox("1");
        w.activateWindow();
        ASSERT_TRUE(kvtest::WaitForWindowActive(&w));
    }
    // The lines of the queued list, as sent.
    QStringList queued() const
    {
        QStringList lines;
        const kv::CommandListState& cmd = link.state.cmd;
        if (cmd.CommandListType == 0)
            return lines;
        for (int i = 0; i <= cmd.CommandListLast; ++i)
            lines << QString::fromLatin1(cmd.CommandList[i]);
        return lines;
    }
};

} // namespace kvtest
