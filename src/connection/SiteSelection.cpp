#include "connection/SiteSelection.h"

#include "core/NumberText.h"

#include <QDir>

#include <algorithm>

namespace kv {

bool SiteSelection::fail()
{
    error_ = db_.inUse() ? db_.inUseMessage()
                         : "The site database " + QDir::toNativeSeparators(db_.path()) + " cannot be used: "
                               + db_.errorText() + ".";
    return false;
}

int SiteSelection::indexOf(const QString& siteName) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].site.compare(siteName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void SiteSelection::show(int index)
{
    current = rows.isEmpty() ? -1 : std::clamp(index, 0, int(rows.size()) - 1);
    if (current < 0) {
        site.clear();
        number.clear();
        notes.clear();
        return;
    }
    site = rows[current].site;
    number = rows[current].number;
    notes = rows[current].notes;
}

bool SiteSelection::load(const QString& lastSite)
{
    error_.clear();
    adding = false;
    auto list = db_.entries();
    if (!list) {
        rows.clear();
        show(-1);
        return fail();
    }
    rows = *list;
    const int at = indexOf(lastSite);
    show(at >= 0 ? at : 0);
    return true;
}

bool SiteSelection::reread()
{
    const QString shown = current >= 0 && current < rows.size() ? rows[current].site : QString();
    auto list = db_.entries();
    if (!list)
        return fail();
    rows = *list;
    const int at = indexOf(shown);
    show(at >= 0 ? at : 0);
    return true;
}

namespace {
QString notesTooLong(const QString& site, qsizetype length)
{
    return QString("The notes of %1 would have %2 characters, more than the %3 a site's notes hold: they were not "
                   "written.")
        .arg(site, GroupedNumber(length), GroupedNumber(MaxSiteNotesLength));
}
} // namespace

bool SiteSelection::commitEdits()
{
    if (adding || current < 0 || current >= rows.size())
        return true;
    SiteEntry& e = rows[current];
    const bool numberEdited = e.number != number;
    const bool notesEdited = e.notes != notes;
    // Notes shown cut are never written back, and notes past the limit never
    // written: the stored ones stay whole, and an edited address is written
    // all the same.
    const qsizetype notesLength = notesEdited ? SiteNotesLength(notes) : 0;
    const bool notesWritten = notesEdited && !e.notesCut && notesLength <= MaxSiteNotesLength;
    if (numberEdited || notesWritten) {
        if (!db_.update(e.site, numberEdited ? std::optional(number) : std::nullopt,
                        notesWritten ? std::optional(notes) : std::nullopt))
            return fail();
        e.number = number;
        if (notesWritten)
            e.notes = notes;
    }
    if (notesEdited && !notesWritten) {
        if (!e.notesCut)
            error_ = notesTooLong(e.site, notesLength);
        else if (e.notesEndAtNul)
            error_ = QString("The notes of %1 hold a NUL character and only their start before it is shown: they were "
                             "kept as they are.")
                         .arg(e.site);
        else
            error_ = QString("The notes of %1 are longer than %2 characters and only their start is shown: they were "
                             "kept as they are.")
                         .arg(e.site, GroupedNumber(MaxSiteNotesLength));
        notes = e.notes;
        return false;
    }
    return true;
}

bool SiteSelection::select(int index)
{
    if (adding || index < 0 || index >= rows.size())
        return false;
    const bool written = commitEdits();
    if (!written && db_.inUse())
        return false; // the edits stay on their entry, to be written once the file is free
    show(index);
    return written;
}

void SiteSelection::startNew()
{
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
    number = typedNumber;
    notes = typedNotes;
    return true;
}

void SiteSelection::keepAdding()
{
    site.clear();
}

bool SiteSelection::cancelAdding()
{
    adding = false;
    return reread();
}

bool SiteSelection::removeCurrent()
{
    if (adding || current < 0 || current >= rows.size())
        return false;
    const bool last = current == rows.size() - 1;
    const QString next = last ? QString() : rows[current + 1].site;
    if (!db_.remove(rows[current].site))
        return fail();
    auto list = db_.entries();
    if (!list)
        return fail();
    rows = *list;
    show(last ? int(rows.size()) - 1 : indexOf(next));
    return true;
}

bool SiteSelection::numberLeft()
{
    if (adding || !number.isEmpty())
        return true;
    return reread();
}

} // namespace kv
