#pragma once
// Mailboxes: the short codes (each window's enum in MailboxCodes.h) that tasks
// and the status decoder hand to windows. A post is synchronous: the window's
// handler runs inside it. A post to a window that is not loaded loads it
// unseen first.

#include "core/MailboxCodes.h"

#include <QHash>
#include <QString>
#include <functional>
#include <type_traits>

namespace kv {

class MailboxWindow {
public:
    virtual ~MailboxWindow() = default;
    virtual void onMailbox(const QString& code) = 0;
};

class MailboxRegistry {
public:
    // Creates the window (hidden) when it is first needed.
    using Factory = std::function<MailboxWindow*()>;

    void registerWindow(const QString& name, Factory factory) { factories_[name] = std::move(factory); }
    // A window created or destroyed by its own code reports it here.
    void setLoaded(const QString& name, MailboxWindow* window)
    {
        if (window)
            loaded_[name] = window;
        else
            loaded_.remove(name);
    }
    bool isLoaded(const QString& name) const { return loaded_.contains(name); }
    MailboxWindow* window(const QString& name) const { return loaded_.value(name); }

    // Posts the code; loads the window first when needed. False when no such window exists.
    bool post(const QString& name, const QString& code)
    {
        MailboxWindow* w = loaded_.value(name);
        if (!w) {
            auto f = factories_.find(name);
            if (f == factories_.end() || !f.value())
                return false;
            w = f.value()();
            if (!w)
                return false;
            loaded_[name] = w;
        }
        w->onMailbox(code);
        return true;
    }
    template <class Code>
        requires std::is_enum_v<Code>
    bool post(const QString& name, Code code)
    {
        return post(name, mailboxString(code));
    }
    // Posts only to a window that is loaded.
    template <class Code>
        requires std::is_enum_v<Code>
    bool postIfLoaded(const QString& name, Code code)
    {
        return postIfLoaded(name, mailboxString(code));
    }
    bool postIfLoaded(const QString& name, const QString& code)
    {
        MailboxWindow* w = loaded_.value(name);
        if (!w)
            return false;
        w->onMailbox(code);
        return true;
    }

private:
    QHash<QString, Factory> factories_;
    QHash<QString, MailboxWindow*> loaded_;
};

} // namespace kv
