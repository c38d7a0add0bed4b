#pragma once
// The paper a report is laid out on, and the name a print job gives it. A
// report to a print queue goes on the queue's own default paper, as its
// scheduler names it ("na_letter_8.5x11in", "iso_a4_210x297mm", or "Letter"
// for a queue set up with a PPD name), and the job names that paper as the
// queue did. The PDF printer, and a queue whose paper is not known or cannot
// hold the report's margins and one line, use the system's default paper:
// the paper of the user's locale (LC_ALL, LC_PAPER or LANG, when it names an
// installed locale other than C or POSIX), else the paper named by
// PAPERSIZE, else by the file PAPERCONF names, else by /etc/papersize, else
// A4; a job names it by its standard media name.
//
// Papers are named and sized by the libraries that own the names: a media
// name by libcups's media tables, a paper name from PAPERSIZE or the paper
// file by libpaper's table (so "b5" is ISO B5, as every program using the
// paper library reads it).
//
// What the system says of its paper is read with the print system's
// question, on a thread of its own and within the question's bound: a paper
// file on a share that stopped answering holds that thread alone, and what
// it would say counts as unsaid (the locale's paper, else A4). The paper
// file is read as an outside file (a plain file, opened without blocking, a
// bounded read), and none counts under /proc, /sys or /dev, also through a
// link or a link's own target on the way, nor one whose way cannot be
// followed or whose opened file lies on one of the kernel's file systems
// (proc, sysfs, devtmpfs and their like, wherever mounted); a locale counts
// only when none of the locale folders LOCPATH names holds a paper file that
// is not a plain file (the C library opens it with a blocking open while it
// holds its locale lock, which every thread waits for) or lies in those
// trees or on those file systems.

#include <QByteArray>
#include <QPageSize>
#include <QString>
#include <functional>

namespace kv {

// The paper a queue's media name gives by libcups's media tables: a standard
// or any self-describing name ("na_letter_8.5x11in",
// "om_small-photo_100x150mm"), an older IPP name ("iso-a4"), or a PPD size
// name as a queue set up with one gives it back ("Letter", "A4", "Env10",
// also "letter"; "B5" is JIS B5, as PPD names have it). Invalid when the name
// gives no paper, or one of no size or over 200 inches.
QPageSize PaperOfMediaName(const QString& name);

// The paper a name from PAPERSIZE or the paper file gives by libpaper's table
// ("a4", "Letter", "b5", "11x17", "DL"); invalid for a name it does not know.
QPageSize PaperOfPaperName(const QByteArray& name);

// The standard media name of the paper's size, by libcups's media tables
// ("iso_b5_176x250mm"; a "custom_" name for a size they do not hold). Empty
// for an invalid paper.
QByteArray MediaNameOf(const QPageSize& paper);

// What the system says of its paper: the locale's, and the one PAPERSIZE or
// the paper file names (invalid where none gives one, or where it was not
// read in time).
struct SystemPaperSettings {
    QPageSize locale;
    QPageSize named;
};
// Each read as said above. They take as long as the file systems holding the
// locale and paper files do: never on the UI thread.
QPageSize ReadLocalePaper();
QPageSize ReadNamedPaper();
// Whether the named paper counts beside the locale's paper as read: only
// when that gives none the report fits on. Otherwise it is not read at all.
bool NamedPaperCounts(const QPageSize& locale);

// The system's default paper from what was read: the locale's, else the
// named one, else A4; a paper that cannot hold the report's margins and one
// line counts as none.
QPageSize SystemPaper(const SystemPaperSettings& settings);

// A report's paper and the media name a job to a queue gives for it.
struct PrintPaper {
    QPageSize page;
    QByteArray media;
};
// For a queue whose default paper is `queueMedia` (empty: not known), or for
// the PDF printer (empty too), with the system's paper as read. The queue's
// own name goes back to it as it came, when it is a keyword.
PrintPaper PaperFor(const QString& queueMedia, const SystemPaperSettings& system);

// For tests: called on the reading thread right before the paper file is
// read (none when empty), where a file on a share that stopped answering
// waits.
void SetPaperFileReadPauseForTests(std::function<void()> pause);

} // namespace kv
