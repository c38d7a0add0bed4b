#include "connection/SiteDatabase.h"

#include "core/NumberText.h"
#include "core/PlainFileReads.h"
#include "core/PrivateFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {
const QString Driver = "QSQLITE";
const QString TableName = "Phone Numbers";
const QString InUse = "it is in use by another program";

// The first octets of the notes read: enough for one character more than the
// notes hold, each of up to four octets.
constexpr qint64 NotesReadOctets = 4 * (qint64(MaxSiteNotesLength) + 1);

// The notes shown of those read (`start`, all of the stored ones unless
// `more` are stored): up to a NUL, and at most the most characters the notes
// hold, ending on a whole character. `cut` tells whether that is less than
// the stored notes, `atNul` whether it ends at a NUL.
QString shownNotes(QString start, bool more, bool& cut, bool& atNul)
{
    if (more) {
        // The last character read may be part of one.
        start.chop(1);
        if (!start.isEmpty() && start.back().isHighSurrogate())
            start.chop(1);
    }
    const QChar* const units = start.constData();
    const qsizetype size = start.size();
    qsizetype end = 0;
    for (qsizetype characters = 0; end < size && !units[end].isNull() && characters < MaxSiteNotesLength; ++characters)
        end += end + 1 < size && units[end].isHighSurrogate() && units[end + 1].isLowSurrogate() ? 2 : 1;
    atNul = end < size && units[end].isNull();
    cut = more || end < size;
    if (cut) {
        start.truncate(end);
        start.squeeze();
    }
    return start;
}

// How long a statement waits for another program's lock before it gives up:
// the program waits on its user-interface thread.
constexpr int BusyWaitMs = 300;

QString sqlError(const QSqlError& e)
{
    // SQLITE_BUSY, with its extended codes: another connection holds a lock.
    bool number = false;
    const int code = e.nativeErrorCode().toInt(&number) & 0xFF;
    if (number && code == 5)
        return InUse;
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.trimmed().isEmpty() ? QString("unknown error") : text.trimmed();
}
} // namespace

QString DefaultSiteDatabasePath()
{
    return ProgramDataFolder() + "/KELVARA.MDB";
}

SiteDatabase::SiteDatabase() : connection_("kelvara-sites-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

SiteDatabase::~SiteDatabase()
{
    close();
}

void SiteDatabase::close()
{
    if (QSqlDatabase::contains(connection_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    open_ = false;
}

bool SiteDatabase::inUse() const
{
    return error_ == InUse;
}

QString SiteDatabase::openFailureMessage() const
{
    if (inUse())
        return inUseMessage();
    return "The site database " + QDir::toNativeSeparators(path_) + " cannot be opened: " + error_ + ".";
}

QString SiteDatabase::inUseMessage() const
{
    return "The site database " + QDir::toNativeSeparators(path_) + " is in use by another program. Try again in a moment.";
}

bool SiteDatabase::exec(const QString& sql, const QList<QString>& values)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(sql)) {
        error_ = sqlError(q.lastError());
        return false;
    }
    for (const QString& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error_ = sqlError(q.lastError());
        return false;
    }
    return true;
}

bool SiteDatabase::createTable()
{
    return exec("CREATE TABLE \"Phone Numbers\" (Site TEXT(24) NOT NULL COLLATE NOCASE, Number TEXT(48), Notes TEXT)",
                {})
        && exec("CREATE UNIQUE INDEX \"Index1\" ON \"Phone Numbers\" (Site COLLATE NOCASE)", {});
}

bool SiteDatabase::checkSchema(QSqlDatabase& db, bool& empty)
{
    // Every query here ends before the caller closes the connection.
    empty = false;
    QSqlQuery q(db);
    if (!q.exec("SELECT type, name, tbl_name FROM sqlite_master")) {
        error_ = sqlError(q.lastError());
        return false;
    }
    int objects = 0;
    QString tableType;
    bool triggers = false;
    while (q.next()) {
        ++objects;
        const QString type = q.value(0).toString();
        if (q.value(1).toString() == TableName)
            tableType = type;
        if (type == "trigger" && q.value(2).toString() == TableName)
            triggers = true;
    }
    if (objects == 0) {
        empty = true;
        return true;
    }
    // Only a plain table will do: a view can run for ever or yield rows of
    // any size, and a trigger would run its own statements on every change.
    if (tableType.isEmpty()) {
        error_ = "it holds no table \"Phone Numbers\"";
        return false;
    }
    if (tableType != "table") {
        error_ = "\"Phone Numbers\" is a " + tableType + ", not a table";
        return false;
    }
    if (triggers) {
        error_ = "the table \"Phone Numbers\" has triggers";
        return false;
    }
    QSqlQuery columns(db);
    if (!columns.exec("PRAGMA table_info(\"Phone Numbers\")")) {
        error_ = sqlError(columns.lastError());
        return false;
    }
    QStringList missing{"Site", "Number", "Notes"};
    while (columns.next())
        missing.removeIf([&](const QString& c) { return c.compare(columns.value(1).toString(), Qt::CaseInsensitive) == 0; });
    if (!missing.isEmpty()) {
        error_ = "the table \"Phone Numbers\" has no column " + missing.join(", ");
        return false;
    }
    return true;
}

bool SiteDatabase::openConnection(const QString& path, bool readOnly, bool* emptyDatabase)
{
    // The handle is let go on return, so a refusal that closes the
    // connection next finds no handle or query still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connection_);
    db.setDatabaseName(path);
    const QString wait = QString("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs);
    db.setConnectOptions(readOnly ? "QSQLITE_OPEN_READONLY;" + wait : wait);
    if (!db.open()) {
        error_ = sqlError(db.lastError());
        return false;
    }
    return !emptyDatabase || checkSchema(db, *emptyDatabase);
}

SiteDatabase::OpenResult SiteDatabase::open(const QString& path)
{
    close();
    path_ = path;
    error_.clear();
    const QFileInfo info(path);
    auto failed = [this] {
        close();
        return OpenResult::Failed;
    };

    if (!info.exists() && !info.isSymLink()) {
        if (!MakePrivateFolder(info.absolutePath(), false)) {
            error_ = "its folder cannot be created";
            return failed();
        }
        if (!openConnection(path, false, nullptr))
            return failed();
        if (!createTable()) {
            const QString why = error_;
            failed();
            QFile::remove(path); // the half-made file is ours
            error_ = why;
            return OpenResult::Failed;
        }
        // The sites and their numbers are the user's alone, whatever the umask.
        MakePrivateFile(path);
        open_ = true;
        return OpenResult::Created;
    }
    // Looked at the way every outside file is: a FIFO or a device behind the
    // name would hold the program in SQLite's first read.
    struct stat st {};
    const int fd = OpenPlainFile(path, st);
    if (fd < 0) {
        error_ = errno == EINVAL || errno == ENOENT ? QString("it is not a file")
                                                    : QString::fromLocal8Bit(std::strerror(errno));
        return failed();
    }
    ::close(fd);

    // First look without the right to write, so that a file that is not a
    // site database is never touched.
    bool emptyDatabase = false;
    if (!openConnection(path, true, &emptyDatabase))
        return failed();
    close();
    path_ = path;

    if (!openConnection(path, false, nullptr))
        return failed();
    if (emptyDatabase && !createTable())
        return failed();
    open_ = true;
    return OpenResult::Opened;
}

std::optional<QList<SiteEntry>> SiteDatabase::entries()
{
    if (!open_) {
        error_ = "the database is not open";
        return std::nullopt;
    }
    // A file written by someone else may hold any number of rows and texts of
    // any length: at most one row past the limit is read (and sorted), and
    // each text only up to its bound (the notes' length, in octets, is read
    // whole: stored notes longer than what is shown stay as they are).
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    // The notes are read through their stored octets (SQLite's text functions
    // end a text at its first NUL): their whole length in octets, and at most
    // as many of their first octets as the most characters the notes hold,
    // and one more, can take, turned into text as SQLite reads it whatever
    // another program stored them as. Their characters are counted here.
    const QString sql = QString("SELECT substr(Site, 1, %1), substr(Number, 1, %1), "
                                "CAST(substr(CAST(Notes AS BLOB), 1, %2) AS TEXT), length(CAST(Notes AS BLOB)) FROM "
                                "(SELECT Site, Number, Notes FROM \"Phone Numbers\" LIMIT %3) "
                                "ORDER BY Site COLLATE NOCASE, Site")
                            .arg(MaxSiteTextLength)
                            .arg(NotesReadOctets)
                            .arg(MaxSiteRows + 1);
    if (!q.exec(sql)) {
        error_ = sqlError(q.lastError());
        return std::nullopt;
    }
    QList<SiteEntry> list;
    while (q.next()) {
        if (list.size() == MaxSiteRows) {
            error_ = QString("it holds more than %1 sites").arg(MaxSiteRows);
            return std::nullopt;
        }
        SiteEntry e{q.value(0).toString(), q.value(1).toString(), QString(), false};
        e.notes = shownNotes(q.value(2).toString(), q.value(3).toLongLong() > NotesReadOctets, e.notesCut,
                             e.notesEndAtNul);
        list.append(std::move(e));
    }
    return list;
}

qsizetype SiteNotesLength(QStringView notes)
{
    const char16_t* const units = notes.utf16();
    const qsizetype size = notes.size();
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < size; ++i)
        if (QChar::isHighSurrogate(units[i]) && QChar::isLowSurrogate(units[i + 1])) {
            ++pairs;
            ++i;
        }
    return size - pairs;
}

bool SiteDatabase::notesFit(const QString& notes)
{
    if (SiteNotesLength(notes) <= MaxSiteNotesLength)
        return true;
    error_ = QString("the notes have more than %1 characters").arg(GroupedNumber(MaxSiteNotesLength));
    return false;
}

bool SiteDatabase::insert(const SiteEntry& e)
{
    if (e.site.isEmpty() || e.site.size() > SiteNameLength || e.number.size() > SiteNumberLength) {
        error_ = "the site name must have 1 to 24 characters and the address at most 48";
        return false;
    }
    if (!notesFit(e.notes))
        return false;
    return exec("INSERT INTO \"Phone Numbers\" (Site, Number, Notes) VALUES (?, ?, ?)", {e.site, e.number, e.notes});
}

bool SiteDatabase::update(const QString& site, const std::optional<QString>& number,
                          const std::optional<QString>& notes)
{
    if (number && number->size() > SiteNumberLength) {
        error_ = "the address has more than 48 characters";
        return false;
    }
    if (notes && !notesFit(*notes))
        return false;
    QStringList columns;
    QList<QString> values;
    if (number) {
        columns << "Number = ?";
        values << *number;
    }
    if (notes) {
        columns << "Notes = ?";
        values << *notes;
    }
    if (columns.isEmpty())
        return true;
    values << site;
    return exec("UPDATE \"Phone Numbers\" SET " + columns.join(", ") + " WHERE Site = ? COLLATE NOCASE", values);
}

bool SiteDatabase::remove(const QString& site)
{
    return exec("DELETE FROM \"Phone Numbers\" WHERE Site = ? COLLATE NOCASE", {site});
}

} // namespace kv
