#pragma once
// What the site window shows and does, without its widgets: the entries of the
// site database, the current entry, the three boxes and the adding state. The
// boxes hold the current entry; edits of its number and notes are written when
// another entry becomes current or the window closes with a choice, and
// dropped when the table is read again. They are written into the row the
// entry was read from, and only while it is still stored as read: otherwise
// the window says so and shows the table as it now is.

#include "connection/SiteDatabase.h"

#include <QList>
#include <QString>

namespace kv {

class SiteSelection {
public:
    explicit SiteSelection(SiteDatabase& db) : db_(db) {}

    // ---- what the window shows
    QList<SiteEntry> rows;   // ordered by site name, ignoring case
    int current = -1;        // index in rows; -1 when the table is empty
    bool adding = false;     // a new entry is being typed ("Add")
    QString site, number, notes; // the three boxes

    // The last database failure, as a sentence; empty when none.
    QString error() const { return error_; }
    // Whether it failed because another program held the file: the edits
    // stay where they were, to be written by trying again.
    bool inUse() const { return db_.inUse(); }
    // Whether the last write found the shown entry's row no longer stored as
    // it was read, and the table was read again (its edits dropped).
    bool listReread() const { return listReread_; }
    // Whether it put an edited address back as stored (it is not shown whole).
    bool numberKept() const { return numberKept_; }

    // Reads the table and makes the site of that shown name current (any
    // case), or the first.
    bool load(const QString& lastSite);
    // Reads the table again: edits of the shown entry are dropped, the same
    // entry stays current when it still exists.
    bool reread();
    // Another entry becomes current; the shown entry's edits are written first
    // (while the file is in use, nothing changes).
    bool select(int index);
    // Writes the number and notes boxes into the current entry when they changed.
    bool commitEdits() { return commitEdits(nullptr); }

    // ---- buttons
    void startNew();
    // Add: Exists when another entry has that site name (the window asks
    // whether to overwrite it); Failed when the database refused.
    enum class AddOutcome { Added, Exists, Failed };
    AddOutcome add();
    // The overwrite question's "Yes": the existing entry becomes current with
    // the typed number and notes as its edits. When the table cannot be read,
    // or the entry is gone, the typed entry stays new.
    bool overwriteExisting();
    // Its "No": a new blank entry with the typed number and notes kept.
    void keepAdding();
    // Cancel while adding: back to browsing, the table as it was.
    bool cancelAdding();
    bool removeCurrent();
    // The number box was left: an empty number brings the stored one back
    // (while adding, nothing happens: the new entry is kept).
    bool numberLeft();

    // ---- enabling
    bool hasEntries() const { return !rows.isEmpty(); }
    bool addEnabled() const { return !adding || (!site.isEmpty() && !number.isEmpty()); }
    // The entry whose whole name is that name ignoring case (a name not
    // shown whole is never a typed one), the entry shown by that name, the
    // entry read from that row; -1 when none.
    int indexOf(const QString& siteName) const;
    int indexOfShown(const QString& shownName) const;
    int indexOfRow(const SiteRowKey& row) const;

private:
    void show(int index);
    bool fail();
    // `then`: the entry to show once the table was read again because the
    // current one's row was gone.
    bool commitEdits(const SiteRowKey* then);
    // The shown entry's row is not stored as it was read: says so and shows
    // the table as it now is, with `then` current when it is there, else the
    // entry now in the current one's place.
    bool showAsNow(const QString& what, const SiteRowKey* then);

    SiteDatabase& db_;
    QString error_;
    bool listReread_ = false;
    bool numberKept_ = false;
};

} // namespace kv
