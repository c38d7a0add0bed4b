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
// notes hold, each of up to four octets; and of a name or an address, enough
// for one character more than is read of them.
constexpr qint64 NotesReadOctets = 4 * (qint64(MaxSiteNotesLength) + 1);
constexpr qint64 TextReadOctets = 4 * (qint64(MaxSiteTextLength) + 1);

// What is shown of a text read through its first octets (`start`, all of the
// stored ones unless `more` are stored): up to a NUL, and at most `most`
// characters, ending on a whole character. `cut` tells whether that is less
// than the stored text, `atNul` whether it ends at a NUL.
QString shownText(QString start, bool more, qsizetype most, bool& cut, bool& atNul)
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
    for (qsizetype characters = 0; end < size && !units[end].isNull() && characters < most; ++characters)
        end += end + 1 < size && units[end].isHighSurrogate() && units[end + 1].isLowSurrogate() ? 2 : 1;
    atNul = end < size && units[end].isNull();
    cut = more || end < size;
    if (cut) {
        start.truncate(end);
        start.squeeze();
    }
    return start;
}

// What tells a row's stored name, read and matched through the same
// expressions: its kind, its length in octets and its first octets.
QString siteKeyValues()
{
    return QString("typeof(Site), ifnull(length(CAST(Site AS BLOB)), -1), "
                   "ifnull(substr(CAST(Site AS BLOB), 1, %1), x'')")
        .arg(TextReadOctets);
}

QString siteKeyMatch()
{
    return QString("typeof(Site) = ? AND ifnull(length(CAST(Site AS BLOB)), -1) = ? AND "
                   "ifnull(substr(CAST(Site AS BLOB), 1, %1), x'') = ?")
        .arg(TextReadOctets);
}

QVariantList siteKeyBound(const SiteRowKey& row)
{
    // An empty QByteArray that is null would be bound as NULL.
    const QByteArray start = row.siteStart.isNull() ? QByteArray("") : row.siteStart;
    return {row.siteKind, row.siteOctets, start};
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
    rowidName_.clear();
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

SiteDatabase::Change SiteDatabase::change(const QString& sql, QVariantList values, const SiteRowKey& row)
{
    // The row by its id, while it holds the name it was read with. A table
    // without row ids finds it by that name, and only when no other row
    // holds the same.
    QString where;
    if (row.rowid && !rowidName_.isEmpty()) {
        where = rowidName_ + " = ? AND " + siteKeyMatch();
        values << *row.rowid << siteKeyBound(row);
    } else {
        where = siteKeyMatch() + " AND (SELECT count(*) FROM \"Phone Numbers\" WHERE " + siteKeyMatch() + ") = 1";
        values << siteKeyBound(row) << siteKeyBound(row);
    }
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.prepare(sql + " WHERE " + where)) {
        error_ = sqlError(q.lastError());
        return Change::Failed;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        error_ = sqlError(q.lastError());
        return Change::Failed;
    }
    if (q.numRowsAffected() > 0)
        return Change::Done;
    error_ = "the site is no longer stored as it was read";
    return Change::Gone;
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

bool SiteDatabase::findRowIds()
{
    // A column of the table may take a name of the row id; the first name
    // none takes is the row id, unless the table has none.
    rowidName_.clear();
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QStringList columns;
    {
        QSqlQuery q(db);
        if (!q.exec("PRAGMA table_info(\"Phone Numbers\")")) {
            error_ = sqlError(q.lastError());
            return false;
        }
        while (q.next())
            columns << q.value(1).toString().toLower();
    }
    for (const QString name : {"rowid", "oid", "_rowid_"}) {
        if (columns.contains(name))
            continue;
        QSqlQuery q(db);
        if (q.prepare("SELECT " + name + " FROM \"Phone Numbers\" LIMIT 0")) {
            rowidName_ = name;
        } else if (const QString why = sqlError(q.lastError()); why == InUse) {
            error_ = why;
            return false;
        }
        break;
    }
    return true;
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
        rowidName_ = "rowid";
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
    if (!findRowIds())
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
    // Every text is read through its stored octets (SQLite's text functions
    // end a text at its first NUL), whatever another program stored it as:
    // its whole length in octets, and at most as many of its first octets as
    // the most characters read of it, and one more, can take, turned into
    // text as SQLite reads it. Their characters are counted here. With each
    // row comes what finds it again (its row id and its name's octets).
    const QString sql = QString("SELECT k, %1, CAST(substr(CAST(Site AS BLOB), 1, %2) AS TEXT), "
                                "CAST(substr(CAST(Number AS BLOB), 1, %2) AS TEXT), length(CAST(Number AS BLOB)), "
                                "CAST(substr(CAST(Notes AS BLOB), 1, %3) AS TEXT), length(CAST(Notes AS BLOB)) FROM "
                                "(SELECT %4 AS k, Site, Number, Notes FROM \"Phone Numbers\" LIMIT %5) "
                                "ORDER BY Site COLLATE NOCASE, Site")
                            .arg(siteKeyValues())
                            .arg(TextReadOctets)
                            .arg(NotesReadOctets)
                            .arg(rowidName_.isEmpty() ? QString("NULL") : rowidName_)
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
        SiteEntry e;
        if (!q.isNull(0))
            e.key.rowid = q.value(0).toLongLong();
        e.key.siteKind = q.value(1).toString();
        e.key.siteOctets = q.value(2).toLongLong();
        e.key.siteStart = q.value(3).toByteArray();
        bool atNul = false;
        e.site = shownText(q.value(4).toString(), e.key.siteOctets > TextReadOctets, MaxSiteTextLength, e.siteCut,
                           atNul);
        e.number = shownText(q.value(5).toString(), q.value(6).toLongLong() > TextReadOctets, MaxSiteTextLength,
                             e.numberCut, e.numberEndAtNul);
        // The address box holds no more: an edit of a longer one would cut it.
        e.numberCut = e.numberCut || e.number.size() > SiteNumberLength;
        e.notes = shownText(q.value(7).toString(), q.value(8).toLongLong() > NotesReadOctets, MaxSiteNotesLength,
                            e.notesCut, e.notesEndAtNul);
        list.append(std::move(e));
    }
    return list;
}

QString ShownSiteName(const SiteEntry& entry)
{
    return entry.siteCut ? entry.site + QChar(0x2026) : entry.site;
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

SiteDatabase::Change SiteDatabase::update(const SiteRowKey& row, const std::optional<QString>& number,
                                          const std::optional<QString>& notes)
{
    if (number && number->size() > SiteNumberLength) {
        error_ = "the address has more than 48 characters";
        return Change::Failed;
    }
    if (notes && !notesFit(*notes))
        return Change::Failed;
    QStringList columns;
    QVariantList values;
    if (number) {
        columns << "Number = ?";
        values << *number;
    }
    if (notes) {
        columns << "Notes = ?";
        values << *notes;
    }
    if (columns.isEmpty())
        return Change::Done;
    return change("UPDATE \"Phone Numbers\" SET " + columns.join(", "), values, row);
}

SiteDatabase::Change SiteDatabase::remove(const SiteRowKey& row)
{
    return change("DELETE FROM \"Phone Numbers\"", {}, row);
}

} // namespace kv
