#pragma once
// The paper a report is laid out on. A report to a print queue goes on the
// queue's own default paper, as its scheduler names it ("na_letter_8.5x11in",
// "iso_a4_210x297mm"); the job then names that same paper. The PDF printer,
// and a queue whose paper is not known, use the system's default paper: the
// paper of the user's locale (LC_ALL, LC_PAPER or LANG, when it names an
// installed locale other than C or POSIX), else the paper file as libpaper
// reads it (PAPERSIZE, else the file PAPERCONF names, else /etc/papersize),
// else A4.

#include <QByteArray>
#include <QPageSize>
#include <QString>

namespace kv {

// The paper an IPP media name gives by its size (any self-describing name:
// "na_letter_8.5x11in", "iso_a4_210x297mm", "om_small-photo_100x150mm"), or
// a paper name as libpaper and Qt spell them ("A4", "letter"); invalid when
// the name gives no paper.
QPageSize PaperOfMediaName(const QString& name);

// The IPP media name of a paper: the standard's name for the common papers,
// else Qt's name for it.
QByteArray MediaNameOf(const QPageSize& paper);

// The system's default paper (see above). Reads the paper file only when no
// locale gives the paper; the file is read as an outside file (a plain file,
// opened without blocking, a bounded read).
QPageSize SystemPaper();

// A report's paper and the media name a job to a queue gives for it.
struct PrintPaper {
    QPageSize page;
    QByteArray media;
};
// For a queue whose default paper is `queueMedia` (empty: not known), or for
// the PDF printer (empty too).
PrintPaper PaperFor(const QString& queueMedia);

} // namespace kv
