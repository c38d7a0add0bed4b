#pragma once
// The site database: table "Phone Numbers" (Site, Number, Notes) in the file
// "KELVARA.MDB", an SQLite database reached through Qt Sql. Site names are
// unique ignoring letter case; every value is bound as a parameter.
//
// A file that exists but is not a usable site database is never written: it
// stays as it is and the open reports why.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

class QSqlDatabase;

namespace kv {

struct SiteEntry {
    QString site;    // at most 24 characters
    QString number;  // at most 48 characters: a telephone number or a unit's serial number
    QString notes;
    // The stored notes are more than what is shown of them (another program
    // wrote them longer than the notes hold, or with a NUL inside, where
    // what is shown ends): they are kept as stored, never written back cut.
    bool notesCut = false;
    // What is shown of them ends at a NUL they hold.
    bool notesEndAtNul = false;
    bool operator==(const SiteEntry&) const = default;
};

constexpr int SiteNameLength = 24;
constexpr int SiteNumberLength = 48;
// What is read from a file at most: rows (one more and the list is refused),
// characters of a site name or address, characters of the notes. Longer
// notes are never written, so what is written is read back whole. The
// notes' characters are code points, as SQLite counts them: a character
// outside the Basic Multilingual Plane (an emoji) is one, not two.
constexpr int MaxSiteRows = 100000;
constexpr int MaxSiteTextLength = 1024;
constexpr int MaxSiteNotesLength = 65536;

// The characters (code points) of notes: a surrogate pair counts once, any
// other unit (a lone surrogate too) once, never fewer than SQLite counts.
qsizetype SiteNotesLength(QStringView notes);

// "KELVARA.MDB" in the per-user data location.
QString DefaultSiteDatabasePath();

class SiteDatabase {
public:
    SiteDatabase();
    ~SiteDatabase();
    SiteDatabase(const SiteDatabase&) = delete;
    SiteDatabase& operator=(const SiteDatabase&) = delete;

    enum class OpenResult { Opened, Created, Failed };
    // Opens the file; creates it (and its directory) only when no file exists.
    OpenResult open(const QString& path);
    void close();
    bool isOpen() const { return open_; }
    QString path() const { return path_; }
    // Why the last operation failed.
    QString errorText() const { return error_; }
    // Whether it failed because another program held the file locked (a
    // statement waits a few hundred milliseconds for it first); trying again
    // later may succeed.
    bool inUse() const;
    // "The site database <path> cannot be opened: <reason>.", or the
    // in-use message when another program held the file.
    QString openFailureMessage() const;
    // "The site database <path> is in use by another program. Try again in a
    // moment."
    QString inUseMessage() const;

    // Every entry, ordered by site name ignoring case.
    std::optional<QList<SiteEntry>> entries();
    bool insert(const SiteEntry& entry);
    // Writes number and notes of the entry with that site name (any case);
    // a value not given stays as stored.
    bool update(const QString& site, const std::optional<QString>& number, const std::optional<QString>& notes);
    bool remove(const QString& site);

private:
    bool exec(const QString& sql, const QList<QString>& values);
    bool notesFit(const QString& notes);
    bool createTable();
    // A usable layout: the plain table "Phone Numbers" with its three columns
    // and no triggers, or no schema object at all (`empty`).
    bool checkSchema(QSqlDatabase& db, bool& empty);
    // Adds and opens the connection; read-only when asked, and then with the
    // layout checked (emptyDatabase tells whether it holds no object at all).
    bool openConnection(const QString& path, bool readOnly, bool* emptyDatabase);

    QString connection_;
    QString path_;
    QString error_;
    bool open_ = false;
};

} // namespace kv
