#pragma once
// The site database: table "Phone Numbers" (Site, Number, Notes) in the file
// "KELVARA.MDB", an SQLite database reached through Qt Sql. Site names are
// unique ignoring letter case; every value is bound as a parameter.
//
// A file that exists but is not a usable site database is never written: it
// stays as it is and the open reports why.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <optional>

class QSqlDatabase;

namespace kv {

// Where an entry was read from: its row, found again only while it holds
// the name it was read with (the name's kind, stored length and first
// octets, as stored). Entries made here and not read carry none.
struct SiteRowKey {
    std::optional<qint64> rowid; // none in a table without row ids
    QString siteKind;            // "text", "blob", ... as SQLite types it
    qint64 siteOctets = -1;      // the stored name's length in octets
    QByteArray siteStart;        // its first octets: all of them unless it is longer than a name is read
    bool operator==(const SiteRowKey&) const = default;
};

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
    // The same for the name (shown up to a NUL or as far as a name is read)
    // and the address (also when longer than an address holds): a name is
    // never written, and an address not shown whole is never written back.
    bool siteCut = false;
    bool numberCut = false;
    bool numberEndAtNul = false;
    SiteRowKey key = {};
    // Entries are equal when they show the same; where they are stored is
    // not compared.
    bool operator==(const SiteEntry& o) const
    {
        return site == o.site && number == o.number && notes == o.notes && notesCut == o.notesCut
               && notesEndAtNul == o.notesEndAtNul && siteCut == o.siteCut && numberCut == o.numberCut
               && numberEndAtNul == o.numberEndAtNul;
    }
};

// The name as the list shows it: a name not shown whole ends in an
// ellipsis, so that it never looks like another entry's whole name.
QString ShownSiteName(const SiteEntry& entry);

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
    // How a change of a row read before went: `Gone` when no row is that row
    // any more (another program deleted it or changed its name meanwhile).
    enum class Change { Done, Gone, Failed };
    // Writes number and notes into the row the entry was read from; a value
    // not given stays as stored, to the octet and of its kind.
    Change update(const SiteRowKey& row, const std::optional<QString>& number, const std::optional<QString>& notes);
    Change remove(const SiteRowKey& row);

private:
    bool exec(const QString& sql, const QList<QString>& values);
    // Runs a change of the one row `row` names; its values go first.
    Change change(const QString& sql, QVariantList values, const SiteRowKey& row);
    // Finds how rows are named in the table: its row id under a name no
    // column of its own takes, or none (a table without row ids).
    bool findRowIds();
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
    QString rowidName_; // empty: rows are found by their name alone
};

} // namespace kv
