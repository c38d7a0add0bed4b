/*
 * Keeps the site window's list, current index and three boxes in step with the site database,
 * without any widgets. Each load, reread, add and remove reads every entry again, then picks the
 * current entry by shown name, by row key or by position, and `show` copies that entry into the
 * boxes. Number and notes edits stay only in the boxes until `commitEdits` writes them; `select`
 * calls it before the current entry changes. When a write finds its row gone, `showAsNow` rereads
 * the table. Failures become one sentence in `error_`, and the method returns false.
 */
#include "connection/SiteSelection.h"

#include "core/NumberText.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace kv {

// Always returns false, so callers can end with `return fail();`.
bool SiteSelection::fail()
{
    error_ = db_.inUse() ? db_.inUseMessage()
                         : "The site database " + QDir::toNativeSeparators(db_.path()) + " cannot be used: "
                               + db_.errorText() + ".";
    return false;
}

// Names not shown whole are skipped: their stored name is longer than `site`, so a typed name
// never matches one. The first match in list order wins.
int SiteSelection::indexOf(const QString& siteName) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].siteCut && rows[i].site.compare(siteName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Compares against the shown form, ellipsis included, so a name saved from the site box finds the
// same entry again, even a cut one.
int SiteSelection::indexOfShown(const QString& shownName) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (ShownSiteName(rows[i]).compare(shownName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Compares the whole key (row id, kind, length and first octets), so a row renamed meanwhile is
// not found.
int SiteSelection::indexOfRow(const SiteRowKey& row) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].key == row)
            return i;
    return -1;
}

void SiteSelection::show(int index)
{
    // Clamped into the list. With 3 rows, 5 gives 2 and -1 gives 0. Only an empty list leaves -1
    // and blank boxes.
    current = rows.isEmpty() ? -1 : std::clamp(index, 0, int(rows.size()) - 1);
    if (current < 0) {
        site.clear();
        number.clear();
        notes.clear();
        return;
    }
    // The site box gets the shown name, so a cut name carries its ellipsis.
    site = ShownSiteName(rows[current]);
    number = rows[current].number;
    notes = rows[current].notes;
}

bool SiteSelection::load(const QString& lastSite)
{
    error_.clear();
    adding = false;
    // A failed read empties the list and the boxes, so nothing stale stays current.
    auto list = db_.entries();
    if (!list) {
        rows.clear();
        show(-1);
        return fail();
    }
    rows = *list;
    // If the last site is not found, the first entry is shown.
    const int at = indexOfShown(lastSite);
    show(at >= 0 ? at : 0);
    return true;
}

bool SiteSelection::reread()
{
    // The key is taken before the read, because indexes may shift once other programs change the
    // table.
    const std::optional<SiteRowKey> shown =
        current >= 0 && current < rows.size() ? std::optional(rows[current].key) : std::nullopt;
    auto list = db_.entries();
    if (!list)
        return fail();
    rows = *list;
    const int at = shown ? indexOfRow(*shown) : -1;
    // `show` refills the boxes from storage, dropping any edits. If the entry is gone, the first
    // one is shown.
    show(at >= 0 ? at : 0);
    return true;
}

bool SiteSelection::showAsNow(const QString& what, const SiteRowKey* then)
{
    // Set before the read, so `select` also sees it when the read fails.
    listReread_ = true;
    const int at = current;
    auto list = db_.entries();
    if (!list) {
        fail();
        error_ = what + "\n" + error_;
        // Rows are unchanged here, so this only puts the old entry's stored values back in the
        // boxes.
        show(at);
        return false;
    }
    rows = *list;
    const int found = then ? indexOfRow(*then) : -1;
    // If `then` is absent or gone, the entry now at the old index is shown, clamped to the new
    // length.
    show(found >= 0 ? found : at);
    error_ = what + " The list shows the sites as they are now.";
    // Always false: the write or delete did not happen.
    return false;
}

namespace {
QString notesTooLong(const QString& site, qsizetype length)
{
    return QString("The notes of %1 would have %2 characters, more than the %3 a site's notes hold: they were not "
                   "written.")
        .arg(site, GroupedNumber(length), GroupedNumber(MaxSiteNotesLength));
}
} // namespace

bool SiteSelection::commitEdits(const SiteRowKey* then)
{
    // Both flags are reset, so they describe only this commit.
    listReread_ = numberKept_ = false;
    // Nothing to write while adding or with no current entry. That counts as success.
    if (adding || current < 0 || current >= rows.size())
        return true;
    SiteEntry& e = rows[current];
    const QString name = ShownSiteName(e);
    const bool numberEdited = e.number != number;
    const bool notesEdited = e.notes != notes;
    // An address or notes shown cut are never written back, and notes past
    // the limit never written: the stored ones stay whole, and the other one
    // edited is written all the same.
    const bool numberWritten = numberEdited && !e.numberCut;
    // Counted only when edited. For example, edited notes of 70,000 code points exceed 65,536 and
    // are not written, while an edited number still is.
    const qsizetype notesLength = notesEdited ? SiteNotesLength(notes) : 0;
    const bool notesWritten = notesEdited && !e.notesCut && notesLength <= MaxSiteNotesLength;
    if (numberWritten || notesWritten) {
        // `nullopt` leaves that column exactly as stored.
        switch (db_.update(e.key, numberWritten ? std::optional(number) : std::nullopt,
                           notesWritten ? std::optional(notes) : std::nullopt)) {
        case SiteDatabase::Change::Failed:
            return fail();
        case SiteDatabase::Change::Gone:
            return showAsNow(QString("The site %1 could not be written: another program changed or deleted it since "
                                     "the list was read.")
                                 .arg(name),
                             then);
        case SiteDatabase::Change::Done:
            break;
        }
        // The local copy is updated too, so the next commit sees no edit.
        if (numberWritten)
            e.number = number;
        if (notesWritten)
            e.notes = notes;
    }
    QStringList kept;
    if (numberEdited && !numberWritten) {
        if (e.numberEndAtNul)
            kept << QString("The address of %1 holds a NUL character and only its start before it is shown: it was "
                            "kept as it is.")
                        .arg(name);
        else
            kept << QString("The address of %1 is longer than %2 characters and only its start is shown: it was kept "
                            "as it is.")
                        .arg(name, QString::number(SiteNumberLength));
        // The box is put back to the stored start, so the unwritten edit is not retried.
        number = e.number;
        numberKept_ = true;
    }
    if (notesEdited && !notesWritten) {
        // Notes that are not cut can only be refused for their length.
        if (!e.notesCut)
            kept << notesTooLong(name, notesLength);
        else if (e.notesEndAtNul)
            kept << QString("The notes of %1 hold a NUL character and only their start before it is shown: they were "
                            "kept as they are.")
                        .arg(name);
        else
            kept << QString("The notes of %1 are longer than %2 characters and only their start is shown: they were "
                            "kept as they are.")
                        .arg(name, GroupedNumber(MaxSiteNotesLength));
        notes = e.notes;
    }
    // True when every edit was written, or there was none.
    if (kept.isEmpty())
        return true;
    error_ = kept.join('\n');
    return false;
}

bool SiteSelection::select(int index)
{
    if (adding || index < 0 || index >= rows.size())
        return false;
    // The chosen entry's key is taken first, because a `Gone` result rereads the list and `index`
    // may then name another entry.
    const SiteRowKey then = rows[index].key;
    const bool written = commitEdits(&then);
    // In use, the edits stay on their entry, to be written once the file is
    // free; read again, the list shows the chosen entry as it now is.
    if (!written && (db_.inUse() || listReread_))
        return false;
    // When edits were only kept back (the messages in `error_`), the chosen entry still becomes
    // current, but the result is false.
    show(index);
    return written;
}

void SiteSelection::startNew()
{
    // `current` and `rows` stay as they are, so Cancel can return to the list.
    adding = true;
    site.clear();
    number.clear();
    notes.clear();
}

SiteSelection::AddOutcome SiteSelection::add()
{
    if (!adding || !addEnabled())
        return AddOutcome::Failed;
    if (indexOf(site) >= 0)
        return AddOutcome::Exists;
    // Checked before inserting, so overlong notes are never stored.
    if (const qsizetype length = SiteNotesLength(notes); length > MaxSiteNotesLength) {
        error_ = notesTooLong(site, length);
        return AddOutcome::Failed;
    }
    if (!db_.insert({site, number, notes})) {
        fail();
        return AddOutcome::Failed;
    }
    const QString added = site;
    adding = false;
    auto list = db_.entries();
    if (!list) {
        fail();
        return AddOutcome::Failed;
    }
    rows = *list;
    // Found again by name after the read; `show` clamps -1 to the first entry.
    show(indexOf(added));
    return AddOutcome::Added;
}

bool SiteSelection::overwriteExisting()
{
    // Until the existing entry is found again the typed one stays new, so
    // that its number and notes never land on another entry.
    const QString typedSite = site, typedNumber = number, typedNotes = notes;
    auto list = db_.entries();
    if (!list)
        return fail();
    rows = *list;
    const int at = indexOf(typedSite);
    if (at < 0)
        return true; // removed meanwhile: Add makes it
    adding = false;
    show(at);
    // Set after `show`, so the typed values count as edits of that entry, written by the next
    // commit.
    number = typedNumber;
    notes = typedNotes;
    return true;
}

void SiteSelection::keepAdding()
{
    // Only the name is cleared: adding goes on, with the typed number and notes.
    site.clear();
}

bool SiteSelection::cancelAdding()
{
    adding = false;
    return reread();
}

bool SiteSelection::removeCurrent()
{
    listReread_ = numberKept_ = false;
    if (adding || current < 0 || current >= rows.size())
        return false;
    // The following entry's key is remembered, so it becomes current after the delete. If the
    // deleted entry was the last one, the new last entry becomes current.
    const bool last = current == rows.size() - 1;
    const std::optional<SiteRowKey> next = last ? std::nullopt : std::optional(rows[current + 1].key);
    switch (db_.remove(rows[current].key)) {
    case SiteDatabase::Change::Failed:
        return fail();
    case SiteDatabase::Change::Gone:
        return showAsNow(QString("The site %1 could not be deleted: another program changed or deleted it since the "
                                 "list was read.")
                             .arg(ShownSiteName(rows[current])),
                         nullptr);
    case SiteDatabase::Change::Done:
        break;
    }
    auto list = db_.entries();
    if (!list)
        return fail();
    rows = *list;
    // For rows A, B, C: deleting C shows B at index 1. Deleting A shows B, found by its key at
    // index 0.
    show(last ? int(rows.size()) - 1 : indexOfRow(*next));
    return true;
}

bool SiteSelection::numberLeft()
{
    // Outside adding, `reread` restores the stored number. It also drops any notes edit.
    if (adding || !number.isEmpty())
        return true;
    return reread();
}

} // namespace kv
