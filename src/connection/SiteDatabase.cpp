#include "connection/SiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace kv {

namespace {
const QString Driver = "QSQLITE";

QString sqlError(const QSqlError& e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return text.trimmed().isEmpty() ? QString("unknown error") : text.trimmed();
}
} // namespace

QString DefaultSiteDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Kelvara II/KELVARA.MDB";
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

QString SiteDatabase::openFailureMessage() const
{
    return "The site database " + QDir::toNativeSeparators(path_) + " cannot be opened: " + error_ + ".";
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
        if (!QDir().mkpath(info.absolutePath())) {
            error_ = "its folder cannot be created";
            return failed();
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connection_);
        db.setDatabaseName(path);
        if (!db.open()) {
            error_ = sqlError(db.lastError());
            return failed();
        }
        if (!createTable()) {
            const QString why = error_;
            failed();
            QFile::remove(path); // the half-made file is ours
            error_ = why;
            return OpenResult::Failed;
        }
        open_ = true;
        return OpenResult::Created;
    }
    if (!info.isFile()) {
        error_ = "it is not a file";
        return failed();
    }

    // First look without the right to write, so that a file that is not a
    // site database is never touched.
    bool emptyDatabase = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connection_);
        db.setDatabaseName(path);
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (!db.open()) {
            error_ = sqlError(db.lastError());
            return failed();
        }
        QSqlQuery q(db);
        if (!q.exec("SELECT name FROM sqlite_master")) {
            error_ = sqlError(q.lastError());
            return failed();
        }
        int objects = 0;
        bool hasTable = false;
        while (q.next()) {
            ++objects;
            hasTable = hasTable || q.value(0).toString() == "Phone Numbers";
        }
        if (hasTable) {
            QSqlQuery probe(db);
            if (!probe.exec("SELECT Site, Number, Notes FROM \"Phone Numbers\" LIMIT 1")) {
                error_ = sqlError(probe.lastError());
                return failed();
            }
        } else if (objects > 0) {
            error_ = "it holds no table \"Phone Numbers\"";
            return failed();
        } else {
            emptyDatabase = true;
        }
    }
    close();
    path_ = path;

    QSqlDatabase db = QSqlDatabase::addDatabase(Driver, connection_);
    db.setDatabaseName(path);
    if (!db.open()) {
        error_ = sqlError(db.lastError());
        return failed();
    }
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
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec("SELECT Site, Number, Notes FROM \"Phone Numbers\" ORDER BY Site COLLATE NOCASE, Site")) {
        error_ = sqlError(q.lastError());
        return std::nullopt;
    }
    QList<SiteEntry> list;
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return list;
}

bool SiteDatabase::insert(const SiteEntry& e)
{
    if (e.site.isEmpty() || e.site.size() > SiteNameLength || e.number.size() > SiteNumberLength) {
        error_ = "the site name must have 1 to 24 characters and the address at most 48";
        return false;
    }
    return exec("INSERT INTO \"Phone Numbers\" (Site, Number, Notes) VALUES (?, ?, ?)", {e.site, e.number, e.notes});
}

bool SiteDatabase::update(const QString& site, const QString& number, const QString& notes)
{
    if (number.size() > SiteNumberLength) {
        error_ = "the address has more than 48 characters";
        return false;
    }
    return exec("UPDATE \"Phone Numbers\" SET Number = ?, Notes = ? WHERE Site = ? COLLATE NOCASE",
                {number, notes, site});
}

bool SiteDatabase::remove(const QString& site)
{
    return exec("DELETE FROM \"Phone Numbers\" WHERE Site = ? COLLATE NOCASE", {site});
}

} // namespace kv
