// The site database and the dial windows: the site window's entries, adding,
// overwriting, deleting and cancelling in a temporary directory; a file that
// is not a site database left as it was; the table checked with the sqlite3
// tool; the manual entry and the modem settings.
#include "connection/SiteDatabase.h"
#include "connection/ui/DialWindows.h"
#include "state/ProgramState.h"
#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "core/ProgramSettings.h"
#include "core/SecretStore.h"
#include "support/FifoTrap.h"
#include "support/Fakes.h"
#include "support/OutsideProgram.h"
#include "support/ProgramStart.h"
#include "support/TestProgram.h"
#include "support/TextFits.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <optional>

using namespace kv;

namespace {

struct SiteFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.path() + "/data/KELVARA.MDB";
    ProgramState state;
    kvtest::RecordingUi ui;
    SiteDatabase db;

    void SetUp() override { ASSERT_NE(db.open(path), SiteDatabase::OpenResult::Failed) << db.errorText().toStdString(); }
    void fill(const QList<SiteEntry>& entries)
    {
        for (const SiteEntry& e : entries)
            ASSERT_TRUE(db.insert(e)) << db.errorText().toStdString();
    }
    std::unique_ptr<DialDataBase> window()
    {
        auto w = std::make_unique<DialDataBase>(state, db, ui, nullptr);
        w->show();
        QApplication::setActiveWindow(w.get());
        EXPECT_TRUE(kvtest::WaitForWindowActive(w.get()));
        return w;
    }
    static QStringList listed(DialDataBase& w)
    {
        QStringList names;
        for (int i = 0; i < w.DBList1->count(); ++i)
            names << w.DBList1->item(i)->text();
        return names;
    }
    // Typed one key at a time; a key that is not ASCII carries its text.
    static void keys(QWidget* box, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(box, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    QList<SiteEntry> stored()
    {
        auto e = db.entries();
        return e ? *e : QList<SiteEntry>{};
    }
    // Where the entry of that name was read from.
    SiteRowKey rowOf(const QString& site)
    {
        for (const SiteEntry& e : stored())
            if (e.site == site)
                return e.key;
        ADD_FAILURE() << "no entry " << site.toStdString();
        return {};
    }
};

TEST_F(SiteFixture, FirstUseCreatesAnEmptyTableAndNewWorks)
{
    EXPECT_TRUE(QFile::exists(path));
    auto w = window();
    EXPECT_EQ(w->DBList1->count(), 0);
    EXPECT_FALSE(w->sscDelete->isEnabled());
    EXPECT_FALSE(w->sscDial->isEnabled());
    EXPECT_TRUE(w->sscManual->isEnabled());
    EXPECT_EQ(w->sscDial->text(), "Dial");
    EXPECT_TRUE(w->txtSite->isReadOnly());

    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    EXPECT_EQ(w->sscAddNew->text(), "Add");
    EXPECT_FALSE(w->txtSite->isReadOnly());
    EXPECT_FALSE(w->sscAddNew->isEnabled());
    EXPECT_FALSE(w->sscManual->isEnabled());
    EXPECT_FALSE(w->DBList1->isEnabled());
    type(w->txtSite, "Depot");
    EXPECT_FALSE(w->sscAddNew->isEnabled()) << "both boxes must be filled";
    // Enter moves on from the name to the number to the notes.
    QTest::keyClick(w->txtSite, Qt::Key_Return);
    EXPECT_TRUE(w->txtNumber->hasFocus());
    type(w->txtNumber, "5551234");
    EXPECT_TRUE(w->sscAddNew->isEnabled());
    QTest::keyClick(w->txtNumber, Qt::Key_Return);
    EXPECT_TRUE(w->Text1->hasFocus());
    QTest::keyClicks(w->Text1, "gate code 7");
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);

    EXPECT_EQ(w->sscAddNew->text(), "New");
    EXPECT_TRUE(w->txtSite->isReadOnly());
    EXPECT_TRUE(w->sscDelete->isEnabled());
    EXPECT_TRUE(w->sscDial->isEnabled());
    EXPECT_EQ(listed(*w), QStringList{"Depot"});
    EXPECT_EQ(stored(), (QList<SiteEntry>{{"Depot", "5551234", "gate code 7"}}));
}

TEST_F(SiteFixture, AddingAnExistingNameAsksToOverwrite)
{
    fill({{"Alpha", "5551000", "old"}, {"Bravo", "5552000", ""}});
    auto w = window();
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    type(w->txtSite, "ALPHA"); // the same name in other letters
    type(w->txtNumber, "5559999");
    w->Text1->setPlainText("new notes");

    // No: still adding, the number and notes kept, the name box empty.
    ui.nextAnswer = 2;
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Site name: \"ALPHA\" already exists.  Overwrite current entry ?");
    EXPECT_EQ(ui.boxes[0].c1, "Yes");
    EXPECT_EQ(ui.boxes[0].c2, "No");
    EXPECT_EQ(ui.boxes[0].width, 7780);
    EXPECT_EQ(w->sscAddNew->text(), "Add");
    EXPECT_EQ(w->txtSite->text(), "");
    EXPECT_EQ(w->txtNumber->text(), "5559999");
    EXPECT_EQ(w->Text1->toPlainText(), "new notes");
    EXPECT_FALSE(w->txtSite->isReadOnly());

    // Yes: the existing entry shows the typed number and notes, written at Dial.
    type(w->txtSite, "alpha");
    ui.nextAnswer = 1;
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    EXPECT_EQ(w->sscAddNew->text(), "New");
    EXPECT_EQ(w->txtSite->text(), "Alpha");
    EXPECT_EQ(w->txtNumber->text(), "5559999");
    EXPECT_EQ(w->DBList1->currentRow(), 0);
    EXPECT_TRUE(w->DBList1->isEnabled());
    QTest::mouseClick(w->sscDial, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(stored(), (QList<SiteEntry>{{"Alpha", "5559999", "new notes"}, {"Bravo", "5552000", ""}}));
    EXPECT_EQ(state.shell.modem.DialSequence, "5559999");
    EXPECT_EQ(state.connection.DialedSiteName, "Alpha");
    EXPECT_FALSE(state.shell.CancelRequest);
}

TEST_F(SiteFixture, DeleteMovesToTheFollowingOrTheNewLastEntry)
{
    fill({{"Alpha", "1", ""}, {"Bravo", "2", ""}, {"Charlie", "3", ""}, {"Delta", "4", ""}});
    auto w = window();
    w->DBList1->setCurrentRow(3);
    QTest::mouseClick(w->sscDelete, Qt::LeftButton);
    EXPECT_EQ(listed(*w), (QStringList{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(w->DBList1->currentRow(), 2) << "the new last entry";
    EXPECT_EQ(w->txtSite->text(), "Charlie");
    w->DBList1->setCurrentRow(0);
    QTest::mouseClick(w->sscDelete, Qt::LeftButton);
    EXPECT_EQ(w->txtSite->text(), "Bravo") << "the entry that followed";
    QTest::mouseClick(w->sscDelete, Qt::LeftButton);
    QTest::mouseClick(w->sscDelete, Qt::LeftButton);
    EXPECT_EQ(w->DBList1->count(), 0);
    EXPECT_FALSE(w->sscDelete->isEnabled());
    EXPECT_FALSE(w->sscDial->isEnabled());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SiteFixture, EditsAreWrittenOnMovingAndDroppedOnCancel)
{
    fill({{"Alpha", "1000", "a"}, {"Bravo", "2000", "b"}});
    auto w = window();
    // Moving to another entry writes the edit.
    type(w->txtNumber, "1001");
    w->DBList1->setCurrentRow(1);
    EXPECT_EQ(stored()[0].number, "1001");
    // An emptied number box brings back the stored number when left.
    type(w->txtNumber, "");
    w->Text1->setFocus();
    EXPECT_EQ(w->txtNumber->text(), "2000");
    // Cancel drops the edit and counts as no choice.
    state.shell.CancelRequest = false;
    type(w->txtNumber, "2999");
    QTest::mouseClick(w->sscCancel, Qt::LeftButton);
    EXPECT_EQ(stored()[1].number, "2000");
    EXPECT_TRUE(state.shell.CancelRequest);
    EXPECT_EQ(w->result(), int(QDialog::Rejected));
}

TEST_F(SiteFixture, CancelWhileAddingReturnsToBrowsingAndAnEmptiedNumberKeepsTheNewEntry)
{
    fill({{"Alpha", "1000", ""}});
    auto w = window();
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    type(w->txtSite, "Zulu");
    type(w->txtNumber, "9");
    type(w->txtNumber, "");
    w->Text1->setFocus(); // leaving an empty number while adding
    EXPECT_EQ(w->sscAddNew->text(), "Add");
    EXPECT_EQ(w->txtSite->text(), "Zulu");
    QTest::mouseClick(w->sscCancel, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible()) << "Cancel while adding keeps the window";
    EXPECT_EQ(w->sscAddNew->text(), "New");
    EXPECT_TRUE(w->sscAddNew->isEnabled());
    EXPECT_TRUE(w->sscDial->isEnabled());
    EXPECT_TRUE(w->txtSite->isReadOnly());
    EXPECT_EQ(w->txtSite->text(), "Alpha");
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(SiteFixture, ManualAndReopeningSelectTheRightEntry)
{
    fill({{"Alpha", "1000", ""}, {"Bravo", "2000", ""}});
    state.shell.modem.DialSequence = "old";
    state.connection.DialedSiteName = "bravo";
    {
        auto w = window();
        EXPECT_EQ(w->DBList1->currentRow(), 1) << "the site chosen last";
        QTest::mouseClick(w->sscManual, Qt::LeftButton);
    }
    EXPECT_EQ(state.shell.modem.DialSequence, "");
    EXPECT_FALSE(state.shell.CancelRequest);
    // Manual alone begins no session: nothing was dialled yet.
    EXPECT_FALSE(state.access.DialUpSession);

    ASSERT_EQ(db.remove(rowOf("Bravo")), SiteDatabase::Change::Done);
    auto w = window();
    EXPECT_EQ(w->DBList1->currentRow(), 0) << "the first entry when the last site is gone";
    // Enter in the list dials.
    QTest::keyClick(w->DBList1, Qt::Key_Return);
    EXPECT_EQ(state.shell.modem.DialSequence, "1000");
}

TEST_F(SiteFixture, ConnectCaptionsAndTimeoutOnTcp)
{
    state.port.ConnectionType = 100;
    auto w = window();
    EXPECT_EQ(w->sscDial->text(), "Connect");
    EXPECT_EQ(kvtest::cutTexts(w.get()), QStringList()) << "the hint is seen to its last word";
    kvtest::EngineRig rig;
    rig.state.port.ConnectionType = 100;
    DialProc proc(rig.state, rig.engine, nullptr);
    EXPECT_EQ(proc.windowTitle(), "Connect");
    EXPECT_EQ(rig.state.timeouts.ReplyTimeoutTicks, 12);
    EXPECT_EQ(proc.lblStatus->text(), "Initializing . . .");
    EXPECT_FALSE(proc.lblContinue->isVisibleTo(&proc));
}

// ---------------------------------------------------------------- files that are not site databases

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sqlite3 tool run on the file with the statements, as another program
// would; its output (JSON) goes into out. It runs as long as it takes, and a
// failure says what went wrong.
testing::AssertionResult sqliteRan(const QString& file, const QString& sql, QByteArray* out = nullptr)
{
    const kvtest::ProgramRun run = kvtest::RunProgram("sqlite3", {"-json", file, sql});
    if (out)
        *out = run.output;
    if (run.ok())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << run.problem();
}

TEST(SiteDatabaseFiles, FilesThatAreNotSiteDatabasesAreLeftAsTheyWere)
{
    QTemporaryDir dir;
    const QString otherDb = dir.path() + "/other.db";
    ASSERT_TRUE(sqliteRan(otherDb, "CREATE TABLE customers (name TEXT); INSERT INTO customers VALUES ('x');"));
    const QString wrongFields = dir.path() + "/fields.db";
    ASSERT_TRUE(sqliteRan(wrongFields, "CREATE TABLE \"Phone Numbers\" (Name TEXT);"));
    struct Case {
        QString path;
        QByteArray junk; // written first when not empty
    };
    const Case cases[] = {
        {dir.path() + "/junk.mdb", QByteArray("Standard Jet DB\0\x01\x02 not sqlite at all", 36).repeated(100)},
        {dir.path() + "/text.mdb", "Site,Number\r\nA,1\r\n"},
        {otherDb, {}},
        {wrongFields, {}},
        {dir.path(), {}}, // a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (!c.junk.isEmpty()) {
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.junk);
        }
        const QByteArray before = fileBytes(c.path);
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        SiteDatabase db;
        EXPECT_EQ(db.open(c.path), SiteDatabase::OpenResult::Failed);
        EXPECT_FALSE(db.isOpen());
        EXPECT_TRUE(db.openFailureMessage().startsWith("The site database " + c.path + " cannot be opened: "))
            << db.openFailureMessage().toStdString();
        EXPECT_TRUE(db.openFailureMessage().endsWith("."));
        EXPECT_FALSE(db.errorText().isEmpty());
        db.close();
        EXPECT_EQ(fileBytes(c.path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore) << "no journal or other file left";
    }
    // A FIFO in the database's place is refused without being opened.
    kvtest::FifoTrap fifo(dir.path() + "/KELVARA.MDB");
    ASSERT_TRUE(fifo.made());
    SiteDatabase db;
    EXPECT_EQ(db.open(dir.path() + "/KELVARA.MDB"), SiteDatabase::OpenResult::Failed);
    EXPECT_TRUE(db.openFailureMessage().endsWith(" cannot be opened: it is not a file."));
    EXPECT_FALSE(fifo.opened()) << "the FIFO was opened for reading";
}

// Site databases written by someone else: only the plain table with its three
// columns is accepted, and no query is left open when a file is refused.
TEST(SiteDatabaseFiles, HostileSchemasAreRefusedAndLeftAsTheyWere)
{
    QTemporaryDir dir;
    const QString columns = "Site TEXT NOT NULL COLLATE NOCASE, Number TEXT, Notes TEXT";
    const struct {
        const char* name;
        QString sql;
    } cases[] = {
        {"a view", "CREATE TABLE t (" + columns + "); CREATE VIEW \"Phone Numbers\" AS SELECT * FROM t;"},
        {"an endless view", "CREATE VIEW \"Phone Numbers\" AS WITH RECURSIVE c(Site, Number, Notes) AS "
                            "(SELECT 'a', '1', '' UNION ALL SELECT Site || 'a', Number, Notes FROM c) "
                            "SELECT * FROM c;"},
        {"a view of one huge row", "CREATE VIEW \"Phone Numbers\" AS SELECT 'a' AS Site, '1' AS Number, "
                                   "printf('%.*c', 900000000, 'x') AS Notes;"},
        {"a trigger-laden table",
         "CREATE TABLE \"Phone Numbers\" (" + columns + "); INSERT INTO \"Phone Numbers\" VALUES ('A', '1', '');"
         "CREATE TRIGGER wipe AFTER INSERT ON \"Phone Numbers\" BEGIN DELETE FROM \"Phone Numbers\"; END;"},
        {"a table without notes", "CREATE TABLE \"Phone Numbers\" (Site TEXT, Number TEXT);"},
    };
    QStringList warnings;
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        seen->append(m);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + QString(c.name).replace(' ', '_') + ".mdb";
        ASSERT_TRUE(sqliteRan(path, c.sql));
        const QByteArray before = fileBytes(path);
        SiteDatabase db;
        ASSERT_EQ(db.open(path), SiteDatabase::OpenResult::Failed) << "opened: the site list would be read from it";
        EXPECT_TRUE(db.openFailureMessage().startsWith("The site database " + path + " cannot be opened: "))
            << db.openFailureMessage().toStdString();
        db.close();
        EXPECT_EQ(fileBytes(path), before);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter("still in use").isEmpty()) << warnings.join('\n').toStdString();
}

// A valid table read within bounds: a 100 MB text comes back cut, and a table
// with more rows than the list takes is refused with a reason, not sorted whole.
TEST(SiteDatabaseFiles, WhatIsReadFromAValidTableIsBounded)
{
    QTemporaryDir dir;
    const QString big = dir.path() + "/big.mdb";
    ASSERT_TRUE(sqliteRan(big, "CREATE TABLE \"Phone Numbers\" (Site TEXT, Number TEXT, Notes TEXT);"
                               "INSERT INTO \"Phone Numbers\" VALUES ('Huge', '1', printf('%.*c', 1000000, 'n'));"
                               "INSERT INTO \"Phone Numbers\" VALUES (printf('%.*c', 5000, 's'), "
                               "printf('%.*c', 5000, '9'), 'x');"));
    SiteDatabase db;
    ASSERT_EQ(db.open(big), SiteDatabase::OpenResult::Opened);
    const auto list = db.entries();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).site, "Huge");
    EXPECT_EQ(list->at(0).notes, QString(MaxSiteNotesLength, 'n'));
    EXPECT_EQ(list->at(1).site, QString(MaxSiteTextLength, 's'));
    EXPECT_EQ(list->at(1).number, QString(MaxSiteTextLength, '9'));

    const QString many = dir.path() + "/many.mdb";
    ASSERT_TRUE(sqliteRan(many, QString("CREATE TABLE \"Phone Numbers\" (Site TEXT, Number TEXT, Notes TEXT);"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                        "INSERT INTO \"Phone Numbers\" SELECT 'S' || i, i, '' FROM n;")
                                    .arg(MaxSiteRows + 5)));
    ASSERT_EQ(db.open(many), SiteDatabase::OpenResult::Opened);
    EXPECT_FALSE(db.entries());
    EXPECT_EQ(db.errorText(), QString("it holds more than %1 sites").arg(MaxSiteRows));
}

TEST(SiteDatabaseFiles, AnEmptyFileBecomesTheTable)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/KELVARA.MDB";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    SiteDatabase db;
    EXPECT_EQ(db.open(path), SiteDatabase::OpenResult::Opened);
    EXPECT_TRUE(db.insert({"A", "1", ""}));
}

TEST_F(SiteFixture, TheTableHoldsExactlyWhatWasTyped)
{
    ASSERT_TRUE(sqliteRan(path, "CREATE TABLE x (v TEXT);"));
    const QString hostile = "O'Brien\"; DROP TABLE x;--";
    struct Typed {
        QString site, number, notes;
    };
    const Typed typed[] = {
        {hostile, "9,555'1234\"", "line 1\nline \"2\"; DELETE FROM \"Phone Numbers\";--"},
        {"Plain", "12345", ""},
        {QString::fromUtf8("Zürich ünit"), "5551234", "notes with ' and \""},
    };
    auto w = window();
    for (const Typed& t : typed) {
        QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
        keys(w->txtSite, t.site);
        keys(w->txtNumber, t.number);
        w->Text1->setPlainText(t.notes);
        QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
        ASSERT_EQ(w->sscAddNew->text(), "New") << ui.platformMessages.join('|').toStdString();
    }
    // The name box takes 24 characters: the 25th key is refused as it is typed.
    const QList<SiteEntry> expected = {
        {hostile.left(24), typed[0].number, typed[0].notes},
        {"Plain", "12345", ""},
        {typed[2].site, typed[2].number, typed[2].notes},
    };
    QByteArray json;
    ASSERT_TRUE(sqliteRan(path, "SELECT Site, Number, Notes FROM \"Phone Numbers\" ORDER BY rowid", &json));
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(rows.size(), expected.size()) << json.toStdString();
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        EXPECT_EQ(r["Site"].toString(), expected[i].site);
        EXPECT_EQ(r["Number"].toString(), expected[i].number);
        EXPECT_EQ(r["Notes"].toString(), expected[i].notes);
    }
    ASSERT_TRUE(sqliteRan(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", &json));
    EXPECT_EQ(QJsonDocument::fromJson(json).array().size(), 2) << json.toStdString();
    // Unique ignoring case, in the table itself.
    EXPECT_FALSE(db.insert({"PLAIN", "1", ""}));
    const kvtest::ProgramRun insert =
        kvtest::RunProgram("sqlite3", {path, "INSERT INTO \"Phone Numbers\" VALUES ('plain', '2', '')"});
    EXPECT_TRUE(insert.finished && insert.exitedNormally && insert.exitCode != 0) << "refused: " << insert.problem();
}

// The notes hold what the table reads back of them: a paste or a key that
// would make them longer is refused whole with a message; up to that they
// are kept whole, also as one unbroken word, written whole and read back
// whole.
TEST_F(SiteFixture, NotesAreKeptWholeOrRefusedWithAMessage)
{
    fill({{"Alpha", "5551000", ""}, {"Bravo", "5552000", ""}});
    auto w = window();
    w->Text1->setFocus();
    auto paste = [&](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(w->Text1, Qt::Key_V, Qt::ControlModifier);
    };
    auto messages = [&] { return ui.platformMessages.join('\n').toStdString(); };
    const QString refusal = "|The notes of a site hold at most 65,536 characters; with this text they would have "
                            "65,537, so it was not added.";
    const QString most(MaxSiteNotesLength, 'n');
    // Sizes first: a failure then says how far apart they are.
    auto holds = [](const QString& notes, const QString& expected) {
        EXPECT_EQ(notes.size(), expected.size());
        EXPECT_TRUE(notes == expected);
    };

    QTest::keyClicks(w->Text1, "gate");
    paste(QString(MaxSiteNotesLength - 3, 'n'));
    EXPECT_EQ(messages(), refusal.toStdString());
    holds(w->Text1->toPlainText(), "gate");

    // Pasted over the whole text: exactly the most the notes hold, a CR LF
    // coming in as one line end.
    w->Text1->selectAll();
    paste("a\r\n" + QString(MaxSiteNotesLength - 2, 'n'));
    EXPECT_EQ(w->Text1->toPlainText().size(), MaxSiteNotesLength);
    w->Text1->selectAll();
    paste(most);
    holds(w->Text1->toPlainText(), most);
    QTest::keyClick(w->Text1, Qt::Key_X);
    QTest::keyClick(w->Text1, Qt::Key_Return);
    EXPECT_EQ(messages(), QStringList(3, refusal).join('\n').toStdString());
    holds(w->Text1->toPlainText(), most);

    w->DBList1->setCurrentRow(1);
    holds(stored().value(0).notes, most);
    w->DBList1->setCurrentRow(0);
    holds(w->Text1->toPlainText(), most);

    // Longer notes are never written, whatever writes them.
    EXPECT_EQ(db.update(rowOf("Alpha"), "5551000", most + "n"), SiteDatabase::Change::Failed);
    EXPECT_EQ(db.errorText().toStdString(), "the notes have more than 65,536 characters");
    EXPECT_FALSE(db.insert({"Charlie", "5553000", most + "n"}));
    EXPECT_EQ(stored().size(), 2);
}

// Notes another program stored longer than what is read of them are shown by
// their start and never written back cut: an edited address leaves them as
// stored, and an edit of the notes themselves is said and dropped.
TEST_F(SiteFixture, NotesShownCutAreNeverWrittenBack)
{
    fill({{"Huge", "5551000", ""}, {"Small", "5552000", "s"}});
    const int longer = MaxSiteNotesLength + 1000;
    // Written as another program would, past the program's own limit.
    auto other = [&](const QString& sql) {
        QVariant value;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "other program");
            c.setDatabaseName(path);
            EXPECT_TRUE(c.open());
            QSqlQuery q(c);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            if (q.next())
                value = q.value(0);
        }
        QSqlDatabase::removeDatabase("other program");
        return value;
    };
    other(QString("UPDATE \"Phone Numbers\" SET Notes = printf('%.*c', %1, 'n') || 'tail' WHERE Site = 'Huge'")
              .arg(longer));
    const QString storedNotes = QString(longer, 'n') + "tail";
    auto storedHuge = [&] { return other("SELECT Notes FROM \"Phone Numbers\" WHERE Site = 'Huge'").toString(); };

    auto w = window();
    w->DBList1->setCurrentRow(0);
    EXPECT_EQ(w->Text1->toPlainText(), QString(MaxSiteNotesLength, 'n'));
    type(w->txtNumber, "5551001");
    w->DBList1->setCurrentRow(1);
    EXPECT_EQ(stored().value(0).number, "5551001");
    EXPECT_TRUE(storedHuge() == storedNotes) << "the notes were written back cut";
    EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();

    w->DBList1->setCurrentRow(0);
    w->Text1->setFocus();
    QTest::keyClick(w->Text1, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w->Text1, Qt::Key_Delete);
    w->DBList1->setCurrentRow(1);
    EXPECT_TRUE(storedHuge() == storedNotes) << "the notes were written back cut";
    EXPECT_EQ(ui.platformMessages.join('\n').toStdString(),
              "|The notes of Huge are longer than 65,536 characters and only their start is shown: they were kept "
              "as they are.");
    w->DBList1->setCurrentRow(0);
    EXPECT_EQ(w->Text1->toPlainText(), QString(MaxSiteNotesLength, 'n'));
}

// The notes are counted in characters (code points) everywhere, as SQLite
// counts them: an emoji is one character, though two UTF-16 units.
QString emoji(qsizetype count)
{
    return QString::fromUcs4(U"\U0001F600").repeated(count);
}

// The length in characters SQLite itself gives the stored notes (also when
// stored as a blob), through the sqlite3 tool.
qsizetype storedNotesLength(const QString& path, const QString& site)
{
    QByteArray json;
    EXPECT_TRUE(sqliteRan(path, QString("SELECT length(CAST(Notes AS TEXT)) AS n FROM \"Phone Numbers\" WHERE Site = '%1'").arg(site),
                          &json));
    return qsizetype(QJsonDocument::fromJson(json).array().at(0).toObject()["n"].toInteger(-1));
}

TEST_F(SiteFixture, NotesOfWideCharactersHoldAsManyCharactersAsAnyOther)
{
    fill({{"Alpha", "5551000", ""}, {"Bravo", "5552000", ""}});
    auto w = window();
    w->Text1->setFocus();
    auto paste = [&](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        w->Text1->selectAll();
        QTest::keyClick(w->Text1, Qt::Key_V, Qt::ControlModifier);
    };
    auto refusal = [](const char* wouldHave) {
        return QString("|The notes of a site hold at most 65,536 characters; with this text they would have %1, so it "
                       "was not added.")
            .arg(wouldHave);
    };
    const QString accent = QString::fromUtf8("\u00e9\u20ac"); // two characters of the BMP
    struct Case {
        const char* what;
        QString text;
        const char* refusedAs; // null: taken whole
    } const cases[] = {
        {"the most, all emoji", emoji(MaxSiteNotesLength), nullptr},
        {"one emoji more", emoji(MaxSiteNotesLength + 1), "65,537"},
        {"mixed, the most", "a\r\n" + accent + emoji(MaxSiteNotesLength - 5) + "z", nullptr},
        {"mixed, one more", accent + emoji(MaxSiteNotesLength - 2) + "z", "65,537"},
        {"half of them emoji, twice the most", emoji(MaxSiteNotesLength) + QString(MaxSiteNotesLength, 'n'),
         "131,072"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->Text1->clear();
        ui.platformMessages.clear();
        paste(c.text);
        const QString held = w->Text1->toPlainText();
        if (c.refusedAs) {
            EXPECT_EQ(ui.platformMessages.join('\n'), refusal(c.refusedAs));
            EXPECT_TRUE(held.isEmpty()) << held.size();
            continue;
        }
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
        const QString expected = QString(c.text).replace("\r\n", "\n");
        EXPECT_EQ(held.size(), expected.size());
        EXPECT_TRUE(held == expected);
        // Full: one more key is refused, counted in characters.
        QTest::keyClick(w->Text1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->Text1, Qt::Key_X);
        EXPECT_EQ(ui.platformMessages.join('\n'), refusal("65,537"));
        // Written whole: SQLite counts the most the notes hold.
        w->DBList1->setCurrentRow(1);
        EXPECT_EQ(storedNotesLength(path, "Alpha"), MaxSiteNotesLength);
        EXPECT_TRUE(stored().value(0).notes == expected);
        w->DBList1->setCurrentRow(0);
        EXPECT_TRUE(w->Text1->toPlainText() == expected);
    }

    EXPECT_EQ(db.update(rowOf("Bravo"), std::nullopt, emoji(MaxSiteNotesLength)), SiteDatabase::Change::Done)
        << db.errorText().toStdString();
    EXPECT_EQ(db.update(rowOf("Bravo"), std::nullopt, emoji(MaxSiteNotesLength + 1)), SiteDatabase::Change::Failed);
    EXPECT_EQ(db.errorText().toStdString(), "the notes have more than 65,536 characters");
}

// Notes of wide characters that another program stored are edited like any
// other: within the limit they are shown whole, an edit of the address keeps
// them as stored and an edit of them is written; past it the start shown
// ends on a whole character and the stored notes stay whole.
TEST_F(SiteFixture, WideNotesStoredByAnotherProgramStayEditable)
{
    fill({{"Alpha", "5551000", ""}, {"Bravo", "5552000", "b"}});
    struct Case {
        const char* what;
        const char* notes; // SQL for what the other program stores
        qsizetype characters;
        bool cut;
    } const cases[] = {
        {"40,000 emoji as text", "replace(printf('%.*c', 40000, 'x'), 'x', char(128512))", 40000, false},
        {"40,000 emoji as a blob", "CAST(replace(printf('%.*c', 40000, 'x'), 'x', char(128512)) AS BLOB)", 40000,
         false},
        {"one emoji past the limit", "replace(printf('%.*c', 65537, 'x'), 'x', char(128512))", 65537, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sqliteRan(path, QString("UPDATE \"Phone Numbers\" SET Number = '5551000', Notes = %1 "
                                            "WHERE Site = 'Alpha'")
                                        .arg(c.notes)));
        ASSERT_EQ(storedNotesLength(path, "Alpha"), c.characters);
        ui.platformMessages.clear();
        auto w = window();
        w->DBList1->setCurrentRow(0);
        const QString shown = emoji(std::min<qsizetype>(c.characters, MaxSiteNotesLength));
        EXPECT_EQ(w->Text1->toPlainText().size(), shown.size());
        EXPECT_TRUE(w->Text1->toPlainText() == shown);

        // The address alone.
        type(w->txtNumber, "5551001");
        w->DBList1->setCurrentRow(1);
        EXPECT_EQ(stored().value(0).number, "5551001");
        EXPECT_EQ(storedNotesLength(path, "Alpha"), c.characters);
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();

        // The address and the notes: the first character deleted, and
        // (within the limit) one typed at their end.
        w->DBList1->setCurrentRow(0);
        type(w->txtNumber, "5551002");
        w->Text1->setFocus();
        QTest::keyClick(w->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(w->Text1, Qt::Key_Delete);
        if (!c.cut) {
            QTest::keyClick(w->Text1, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(w->Text1, '!');
        }
        w->DBList1->setCurrentRow(1);
        EXPECT_EQ(stored().value(0).number, "5551002");
        if (c.cut) {
            EXPECT_EQ(ui.platformMessages.join('\n').toStdString(),
                      "|The notes of Alpha are longer than 65,536 characters and only their start is shown: they were "
                      "kept as they are.");
            EXPECT_EQ(storedNotesLength(path, "Alpha"), c.characters);
        } else {
            EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
            EXPECT_EQ(storedNotesLength(path, "Alpha"), c.characters);
            EXPECT_TRUE(stored().value(0).notes == emoji(c.characters - 1) + "!");
        }
    }
}

// Notes another program stored with a NUL inside are shown up to it and count
// as longer than what is shown, whether stored as text or as a blob, short or
// past the limit after the NUL: an edited address leaves them as stored, to
// the octet and of the same kind, and an edit of what is shown of them is
// said and dropped.
TEST_F(SiteFixture, NotesWithANulInsideAreNeverWrittenBackCut)
{
    fill({{"Alpha", "5551000", ""}, {"Bravo", "5552000", "b"}});
    struct Case {
        const char* what;
        const char* notes; // SQL for what the other program stores
        QString shown;
    } const cases[] = {
        {"400 octets as text", "CAST(printf('BEFORE%.*c', 194, 'b') || x'00' || printf('AFTER%.*c', 194, 'a') AS TEXT)",
         "BEFORE" + QString(194, 'b')},
        {"400 octets as a blob",
         "CAST(printf('BEFORE%.*c', 194, 'b') || x'00' || printf('AFTER%.*c', 194, 'a') AS BLOB)",
         "BEFORE" + QString(194, 'b')},
        {"65,600 octets as text, the NUL at 100",
         "CAST(printf('%.*c', 99, 'b') || x'00' || printf('%.*c', 65500, 'a') AS TEXT)", QString(99, 'b')},
        {"65,600 octets as a blob, the NUL at 100",
         "CAST(printf('%.*c', 99, 'b') || x'00' || printf('%.*c', 65500, 'a') AS BLOB)", QString(99, 'b')},
    };
    // The stored notes' kind and octets, and the address, as the sqlite3 tool
    // gives them.
    struct Stored {
        std::string kind, number;
        QString octets; // in hexadecimal
    };
    auto storedAlpha = [&] {
        QByteArray json;
        EXPECT_TRUE(sqliteRan(path,
                              "SELECT typeof(Notes) AS kind, hex(Notes) AS octets, Number FROM \"Phone Numbers\" "
                              "WHERE Site = 'Alpha'",
                              &json));
        const QJsonObject r = QJsonDocument::fromJson(json).array().at(0).toObject();
        return Stored{r["kind"].toString().toStdString(), r["Number"].toString().toStdString(), r["octets"].toString()};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sqliteRan(path, QString("UPDATE \"Phone Numbers\" SET Number = '5551000', Notes = %1 "
                                            "WHERE Site = 'Alpha'")
                                        .arg(c.notes)));
        const Stored before = storedAlpha();
        ASSERT_EQ(before.kind, QString(c.what).contains("blob") ? "blob" : "text");
        ASSERT_EQ(before.octets.size() / 2, QString(c.what).startsWith("400") ? 400 : 65600);
        auto kept = [&](const char* number) {
            const Stored now = storedAlpha();
            EXPECT_EQ(now.number, number);
            EXPECT_EQ(now.kind, before.kind);
            EXPECT_EQ(now.octets.size() / 2, before.octets.size() / 2);
            EXPECT_TRUE(now.octets == before.octets) << "the stored notes' octets changed";
        };
        ui.platformMessages.clear();
        auto w = window();
        w->DBList1->setCurrentRow(0);
        EXPECT_EQ(w->Text1->toPlainText().toStdString(), c.shown.toStdString());

        // The address alone.
        type(w->txtNumber, "5551001");
        w->DBList1->setCurrentRow(1);
        kept("5551001");
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();

        // The address and the notes' first character deleted.
        w->DBList1->setCurrentRow(0);
        type(w->txtNumber, "5551002");
        w->Text1->setFocus();
        QTest::keyClick(w->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(w->Text1, Qt::Key_Delete);
        w->DBList1->setCurrentRow(1);
        kept("5551002");
        EXPECT_EQ(ui.platformMessages.join('\n').toStdString(),
                  "|The notes of Alpha hold a NUL character and only their start before it is shown: they were kept "
                  "as they are.");
        w->DBList1->setCurrentRow(0);
        EXPECT_EQ(w->Text1->toPlainText().toStdString(), c.shown.toStdString());
    }
}

// Notes past the limit that reach the site window without passing the box
// are said by their own length and dropped; the address edited with them is
// written.
TEST_F(SiteFixture, NotesPastTheLimitAreSaidAndTheAddressIsKept)
{
    fill({{"Alpha", "5551000", "a"}, {"Bravo", "5552000", "b"}});
    auto w = window();
    type(w->txtNumber, "5551001");
    w->Text1->setPlainText(emoji(MaxSiteNotesLength + 1));
    w->DBList1->setCurrentRow(1);
    EXPECT_EQ(ui.platformMessages.join('\n').toStdString(),
              "|The notes of Alpha would have 65,537 characters, more than the 65,536 a site's notes hold: they "
              "were not written.");
    EXPECT_EQ(stored().value(0), (SiteEntry{"Alpha", "5551001", "a"}));
    w->DBList1->setCurrentRow(0);
    EXPECT_EQ(w->Text1->toPlainText(), "a");
    EXPECT_EQ(w->txtNumber->text(), "5551001");
}

// A run without a blank longer than the box wraps at word boundaries makes
// the box wrap anywhere before it is laid out, pasted or chosen (the wrap
// in force as the text changes is what lays it out); notes without one bring
// the word wrap back.
TEST_F(SiteFixture, ALongUnbrokenRunIsLaidOutWrappingAnywhere)
{
    const QString words = QString("word ").repeated(400);
    const QString unbroken(2000, 'x');
    fill({{"Alpha", "5551000", words}, {"Bravo", "5552000", unbroken}});
    auto w = window();
    QList<QTextOption::WrapMode> laidOut;
    QObject::connect(w->Text1->document(), &QTextDocument::contentsChange, w.get(),
                     [&] { laidOut << w->Text1->wordWrapMode(); });
    const QList<QTextOption::WrapMode> anywhere{QTextOption::WrapAnywhere};
    // The wraps the changes since the last look were laid out with.
    auto each = [&] {
        QList<QTextOption::WrapMode> modes;
        for (const QTextOption::WrapMode m : std::exchange(laidOut, {}))
            if (!modes.contains(m))
                modes << m;
        return modes;
    };
    EXPECT_EQ(w->Text1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    laidOut.clear();
    w->DBList1->setCurrentRow(1);
    EXPECT_EQ(w->Text1->toPlainText(), unbroken);
    EXPECT_EQ(each(), anywhere);
    w->DBList1->setCurrentRow(0);
    EXPECT_EQ(w->Text1->toPlainText(), words);
    EXPECT_EQ(w->Text1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    w->Text1->setFocus();
    QTest::keyClick(w->Text1, Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(unbroken);
    laidOut.clear();
    QTest::keyClick(w->Text1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->Text1->toPlainText(), words + unbroken);
    EXPECT_EQ(each(), anywhere);
    // Notes without a long run bring the word wrap back once shown.
    w->Text1->selectAll();
    QTest::keyClicks(w->Text1, "short");
    w->DBList1->setCurrentRow(1);
    w->DBList1->setCurrentRow(0);
    EXPECT_EQ(w->Text1->toPlainText(), "short");
    EXPECT_EQ(w->Text1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // A blank deleted between two long words joins them.
    w->Text1->setPlainText(QString(600, 'y') + " " + QString(600, 'y'));
    EXPECT_EQ(w->Text1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextCursor at = w->Text1->textCursor();
    at.setPosition(600);
    w->Text1->setTextCursor(at);
    QTest::keyClick(w->Text1, Qt::Key_Delete);
    EXPECT_EQ(w->Text1->wordWrapMode(), QTextOption::WrapAnywhere);
}

// ---------------------------------------------------------------- rows another program stored

// The rows of the table as the sqlite3 tool gives them, one line each,
// sorted: the kind of the name, the name, the address and the notes, a NUL
// written as \0.
QStringList storedRowList(const QString& path)
{
    QByteArray json;
    EXPECT_TRUE(sqliteRan(path,
                          "SELECT typeof(Site) AS kind, hex(Site) AS site, hex(Number) AS number, hex(Notes) AS notes "
                          "FROM \"Phone Numbers\"",
                          &json));
    auto text = [](const QJsonValue& hex) {
        return QString::fromUtf8(QByteArray::fromHex(hex.toString().toLatin1()).replace('\0', "\\0"));
    };
    QStringList rows;
    for (const QJsonValue r : QJsonDocument::fromJson(json).array())
        rows << r["kind"].toString() + " " + text(r["site"]) + " " + text(r["number"]) + " " + text(r["notes"]);
    rows.sort();
    return rows;
}

std::string lines(const QStringList& rows)
{
    return rows.join('\n').toStdString();
}

std::string storedRows(const QString& path)
{
    return lines(storedRowList(path));
}

// Names another program stored with a NUL inside, as a blob, empty or longer
// than a name is read: the list shows each apart (a name not shown whole
// ends in an ellipsis), and an edit of the address and Delete reach the row
// that was shown, never a row whose name is its start, or the same ignoring
// case; also in a table without row ids, found then by the whole stored name.
TEST_F(SiteFixture, EditsAndDeleteReachTheRowThatWasShown)
{
    const QString longName(2000, 'L');
    const struct {
        const char* what;
        const char* table; // made anew when given
    } layouts[] = {
        {"the program's own table", nullptr},
        {"a table without row ids",
         "DROP TABLE \"Phone Numbers\"; CREATE TABLE \"Phone Numbers\" (Site TEXT NOT NULL COLLATE NOCASE PRIMARY "
         "KEY, Number TEXT, Notes TEXT) WITHOUT ROWID;"},
        {"a table with a column named rowid",
         "DROP TABLE \"Phone Numbers\"; CREATE TABLE \"Phone Numbers\" (Site TEXT NOT NULL COLLATE NOCASE, "
         "Number TEXT, Notes TEXT, rowid TEXT);"},
    };
    const QString ellipsis(QChar(0x2026));
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        if (layout.table) {
            ASSERT_TRUE(sqliteRan(path, layout.table));
        }
        ASSERT_TRUE(sqliteRan(path, QString("DELETE FROM \"Phone Numbers\"; "
                                            "INSERT INTO \"Phone Numbers\" (Site, Number, Notes) VALUES "
                                            "('SNUL', '111', 'n1'), (CAST(x'534E554C0058' AS TEXT), '222', 'n2'), "
                                            "(CAST('BSITE' AS BLOB), '444', 'n4'), ('alpha', '555', 'n5'), "
                                            "(CAST(x'416C7068610078' AS TEXT), '666', 'n6'), ('%1', '777', 'n7'), "
                                            "('', '000', 'n0');")
                                        .arg(longName)));
        ASSERT_NE(db.open(path), SiteDatabase::OpenResult::Failed) << db.errorText().toStdString();
        ui.platformMessages.clear();
        auto w = window();
        EXPECT_EQ(lines(listed(*w)), lines({"", "alpha", "Alpha" + ellipsis, QString(MaxSiteTextLength, 'L') + ellipsis,
                                            "SNUL", "SNUL" + ellipsis, "BSITE"}));
        // A new address for each row but "alpha" and "SNUL", moving on to "alpha".
        const struct {
            int row;
            const char* number;
        } edits[] = {{5, "333"}, {6, "4445"}, {2, "888"}, {3, "999"}, {0, "1000"}};
        for (const auto& e : edits) {
            w->DBList1->setCurrentRow(e.row);
            type(w->txtNumber, e.number);
            w->DBList1->setCurrentRow(1);
        }
        EXPECT_EQ(storedRows(path), lines({"blob BSITE 4445 n4",
                                           "text  1000 n0",
                                           "text Alpha\\0x 888 n6",
                                           "text " + longName + " 999 n7",
                                           "text SNUL 111 n1",
                                           "text SNUL\\0X 333 n2",
                                           "text alpha 555 n5"}));
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();

        // Delete, each time on the entry that follows the one deleted.
        w->DBList1->setCurrentRow(5);
        EXPECT_EQ(w->txtNumber->text(), "333");
        QTest::mouseClick(w->sscDelete, Qt::LeftButton);
        EXPECT_EQ(w->txtNumber->text(), "4445");
        QTest::mouseClick(w->sscDelete, Qt::LeftButton);
        w->DBList1->setCurrentRow(2);
        QTest::mouseClick(w->sscDelete, Qt::LeftButton);
        QTest::mouseClick(w->sscDelete, Qt::LeftButton);
        w->DBList1->setCurrentRow(0);
        QTest::mouseClick(w->sscDelete, Qt::LeftButton);
        EXPECT_EQ(lines(listed(*w)), lines({"alpha", "SNUL"}));
        EXPECT_EQ(storedRows(path), lines({"text SNUL 111 n1", "text alpha 555 n5"}));
        EXPECT_TRUE(ui.platformMessages.isEmpty()) << ui.platformMessages.join('\n').toStdString();
    }
}

// A name with a NUL inside differs from its start: a new site of that start
// is added without a question, and an existing whole name (ignoring case)
// is still asked about and overwritten in its own row. The site chosen last
// is chosen again at the next opening, also when its name is not shown whole.
TEST_F(SiteFixture, ANameWithANulDiffersFromItsStart)
{
    ASSERT_TRUE(sqliteRan(path, "INSERT INTO \"Phone Numbers\" (Site, Number, Notes) VALUES "
                                "(CAST(x'534E554C0058' AS TEXT), '222', ''), ('Zulu', '9', '');"));
    const QString cut = "SNUL" + QString(QChar(0x2026));
    auto w = window();
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    type(w->txtSite, "SNUL");
    type(w->txtNumber, "111");
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    EXPECT_TRUE(ui.boxes.isEmpty()) << "asked to overwrite another site";
    EXPECT_EQ(lines(listed(*w)), lines({"SNUL", cut, "Zulu"}));
    EXPECT_EQ(w->DBList1->currentRow(), 0);

    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    type(w->txtSite, "snul");
    type(w->txtNumber, "333");
    ui.nextAnswer = 1;
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "Site name: \"snul\" already exists.  Overwrite current entry ?");
    EXPECT_EQ(w->DBList1->currentRow(), 0);
    w->DBList1->setCurrentRow(1);
    EXPECT_EQ(w->txtSite->text(), cut);
    QTest::mouseClick(w->sscDial, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(state.shell.modem.DialSequence, "222");
    EXPECT_EQ(storedRows(path), lines({"text SNUL 333 ", "text SNUL\\0X 222 ", "text Zulu 9 "}));

    auto again = window();
    EXPECT_EQ(again->DBList1->currentRow(), 1) << "the site chosen last";
}

// A row changed or deleted by another program after the list was read is
// never written or deleted in its place, also when another site took its row
// id: moving on, Dial and Delete say so and show the list as it now is; Dial
// keeps the window open.
TEST_F(SiteFixture, AnEditOrDeleteThatReachesNoRowSaysSoAndShowsTheListAsItIs)
{
    const struct {
        const char* what;
        const char* sql;
        QStringList now;
    } others[] = {
        {"deleted", "DELETE FROM \"Phone Numbers\" WHERE Site = 'Charlie';", {"Alpha", "Bravo"}},
        {"deleted, and another site stored in its row",
         "DELETE FROM \"Phone Numbers\" WHERE Site = 'Charlie'; "
         "INSERT INTO \"Phone Numbers\" (Site, Number, Notes) VALUES ('Delta', '4000', 'd');",
         {"Alpha", "Bravo", "Delta"}},
        {"renamed", "UPDATE \"Phone Numbers\" SET Site = 'CHARLIE' WHERE Site = 'Charlie';",
         {"Alpha", "Bravo", "CHARLIE"}},
    };
    enum class Step { MoveOn, Dial, Delete };
    const QString tail = " another program changed or deleted it since the list was read. The list shows the sites "
                         "as they are now.";
    for (const auto& other : others)
        for (const Step step : {Step::MoveOn, Step::Dial, Step::Delete}) {
            SCOPED_TRACE(std::string(other.what) + ", step " + std::to_string(int(step)));
            ASSERT_TRUE(sqliteRan(path, "DELETE FROM \"Phone Numbers\"; "
                                        "INSERT INTO \"Phone Numbers\" (rowid, Site, Number, Notes) VALUES "
                                        "(1, 'Alpha', '1000', 'a'), (2, 'Bravo', '2000', 'b'), "
                                        "(3, 'Charlie', '3000', 'c');"));
            ui.platformMessages.clear();
            auto w = window();
            w->DBList1->setCurrentRow(2);
            if (step != Step::Delete)
                type(w->txtNumber, "3999");
            ASSERT_TRUE(sqliteRan(path, other.sql));
            QByteArray json;
            ASSERT_TRUE(sqliteRan(path, "SELECT max(rowid) AS n FROM \"Phone Numbers\"", &json));
            if (QString(other.what).contains("its row")) {
                ASSERT_EQ(QJsonDocument::fromJson(json).array().at(0).toObject()["n"].toInteger(), 3)
                    << "the new site did not take the row id";
            }
            const std::string before = storedRows(path);

            QString said;
            switch (step) {
            case Step::MoveOn:
                w->DBList1->setCurrentRow(0);
                said = "|The site Charlie could not be written:" + tail;
                EXPECT_EQ(w->DBList1->currentRow(), 0) << "the entry chosen";
                break;
            case Step::Dial:
                QTest::mouseClick(w->sscDial, Qt::LeftButton);
                said = "|The site Charlie could not be written:" + tail;
                EXPECT_TRUE(w->isVisible());
                EXPECT_NE(w->result(), int(QDialog::Accepted));
                EXPECT_EQ(w->DBList1->currentRow(), other.now.size() - 1) << "the entry in its place";
                break;
            case Step::Delete:
                QTest::mouseClick(w->sscDelete, Qt::LeftButton);
                said = "|The site Charlie could not be deleted:" + tail;
                EXPECT_EQ(w->DBList1->currentRow(), other.now.size() - 1) << "the entry in its place";
                break;
            }
            EXPECT_EQ(ui.platformMessages.join('\n'), said);
            EXPECT_EQ(storedRows(path), before);
            EXPECT_EQ(lines(listed(*w)), lines(other.now));
            // The boxes show the current entry as stored, the edit dropped.
            const QStringList shown = storedRowList(path).filter(" " + w->txtSite->text() + " ");
            ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
            EXPECT_EQ(shown[0], "text " + w->txtSite->text() + " " + w->txtNumber->text() + " "
                                    + w->Text1->toPlainText());
        }
}

// An address another program stored with a NUL inside, or longer than the
// address box holds, is shown by its start and never written back: an edit
// of it is said and dropped, the stored address kept to the octet and of its
// kind, while an edit of the same site's notes is written; Dial after such an
// edit keeps the window open on the stored address.
TEST_F(SiteFixture, AnAddressNotShownWholeIsNeverWrittenBack)
{
    const struct {
        const char* site;
        const char* number; // SQL
        QString shown;
        const char* said;
    } cases[] = {
        {"NulText", "CAST(x'35353500313233' AS TEXT)", "555",
         "The address of NulText holds a NUL character and only its start before it is shown: it was kept as it is."},
        {"NulBlob", "CAST(x'35353500313233' AS BLOB)", "555",
         "The address of NulBlob holds a NUL character and only its start before it is shown: it was kept as it is."},
        // A name is text, whatever it holds.
        {"Long %1", "printf('%.*c', 60, '9')", QString(48, '9'),
         "The address of Long %1 is longer than 48 characters and only its start is shown: it was kept as it is."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        ASSERT_TRUE(sqliteRan(path, QString("DELETE FROM \"Phone Numbers\"; "
                                            "INSERT INTO \"Phone Numbers\" (Site, Number, Notes) VALUES "
                                            "('%1', %2, 'a'), ('Plain', '5550000', 'p');")
                                        .arg(c.site, c.number)));
        auto storedNumber = [&] {
            QByteArray json;
            EXPECT_TRUE(sqliteRan(path,
                                  QString("SELECT typeof(Number) || ' ' || hex(Number) || ' ' || Notes AS r FROM "
                                          "\"Phone Numbers\" WHERE Site = '%1'")
                                      .arg(c.site),
                                  &json));
            return QJsonDocument::fromJson(json).array().at(0).toObject()["r"].toString();
        };
        const QString before = storedNumber();
        ui.platformMessages.clear();
        auto w = window();
        ASSERT_EQ(w->txtSite->text(), c.site);
        EXPECT_EQ(w->txtNumber->text(), c.shown);

        type(w->txtNumber, "5551111");
        w->Text1->setFocus();
        QTest::keyClick(w->Text1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->Text1, '!');
        w->DBList1->setCurrentRow(1);
        EXPECT_EQ(ui.platformMessages.join('\n'), "|" + QString(c.said));
        EXPECT_EQ(storedNumber(), before + "!");

        ui.platformMessages.clear();
        w->DBList1->setCurrentRow(0);
        EXPECT_EQ(w->txtNumber->text(), c.shown);
        EXPECT_EQ(w->Text1->toPlainText(), "a!");
        type(w->txtNumber, "5552222");
        QTest::mouseClick(w->sscDial, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible()) << "dialled another address than the one typed";
        EXPECT_EQ(ui.platformMessages.join('\n'), "|" + QString(c.said));
        EXPECT_EQ(w->txtNumber->text(), c.shown);
        EXPECT_EQ(storedNumber(), before + "!");
    }
}

// ---------------------------------------------------------------- manual entry, modem settings

TEST(DialEntryWindow, TakesAnyTextButNothingEmptyOrUnsendable)
{
    ProgramState state;
    kvtest::RecordingUi ui;
    state.shell.modem.DialSequence = "kept";
    DialEntry w(state, ui, nullptr);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Dial/Connect Sequence");
    EXPECT_EQ(w.tbxDialSeq->text(), "");
    EXPECT_EQ(w.tbxDialSeq->maxLength(), 48);
    QTest::keyClick(w.tbxDialSeq, Qt::Key_Return);
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, "You must enter at least one digit.");
    EXPECT_EQ(ui.boxes[0].width, 4890);
    EXPECT_TRUE(w.isVisible());
    w.tbxDialSeq->setText("555\r1234");
    QTest::mouseClick(w.butOk, Qt::LeftButton);
    EXPECT_EQ(ui.platformMessages.size(), 1);
    EXPECT_EQ(state.shell.modem.DialSequence, "kept");
    w.tbxDialSeq->setText("abc");
    QTest::mouseClick(w.butOk, Qt::LeftButton);
    EXPECT_EQ(state.shell.modem.DialSequence, "abc");
    EXPECT_EQ(w.result(), int(QDialog::Accepted));

    DialEntry again(state, ui, nullptr);
    again.tbxDialSeq->setText("999");
    QTest::mouseClick(again.butCancel, Qt::LeftButton);
    EXPECT_EQ(state.shell.modem.DialSequence, "abc");
}

TEST(ModemCntlWindow, EditsTheSevenStringsAndKeeps48DialCharacters)
{
    ProgramState state;
    kvtest::RecordingUi ui;
    ModemSettings& m = state.shell.modem;
    const QString longNumber = QString("1234567890").repeated(4) + "12345678"; // 48
    m.DialSequence = longNumber;
    {
        ModemCntl w(m, ui, nullptr);
        EXPECT_EQ(w.windowTitle(), "Modem Controls");
        EXPECT_EQ(w.Label[0]->text(), "Modem Initialization:");
        EXPECT_EQ(w.Label[6]->text(), "Modem Hangup:");
        EXPECT_EQ(w.Tbox[0]->text(), "AT&F");
        EXPECT_EQ(w.Tbox[2]->text(), longNumber);
        EXPECT_EQ(w.Tbox[0]->maxLength(), 32);
        // Cancel after editing keeps everything.
        w.Tbox[0]->setText("ATZ");
        QTest::mouseClick(w.but_Cancel, Qt::LeftButton);
        EXPECT_EQ(m.ModemInitString, "AT&F");
    }
    {
        ModemCntl w(m, ui, nullptr);
        w.Tbox[0]->setText("");
        w.Tbox[5]->setText("ATS0=1");
        QTest::mouseClick(w.but_OK, Qt::LeftButton);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        EXPECT_EQ(m.ModemInitString, "") << "an empty initialisation is kept";
        EXPECT_EQ(m.ModemAnswer, "ATS0=1");
        EXPECT_EQ(m.DialSequence, longNumber) << "never cut to 32 characters";
    }
    {
        ModemCntl w(m, ui, nullptr);
        w.Tbox[6]->setText(QString("ATH0") + QChar(0x1b));
        QTest::mouseClick(w.but_OK, Qt::LeftButton);
        EXPECT_NE(w.result(), int(QDialog::Accepted));
        ASSERT_EQ(ui.platformMessages.size(), 1);
        EXPECT_TRUE(ui.platformMessages[0].contains("\"Modem Hangup\""));
        EXPECT_EQ(m.ModemHangup, "ATH0");
    }
}

// ---------------------------------------------------------------- through the main window

TEST(SiteWindowFromTheMenu, AJunkDatabaseIsReportedAndManualEntryFollows)
{
    kvtest::FakeProgram program;
    const QString path = program.dir.path() + "/KELVARA.MDB";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a database\n");
    }
    program.pointAtFakeSerial();
    const kvtest::RecordingUi& ui = program.ui;
    Application app(program.parts());
    QStringList shown;
    app.execDialog = [&](QDialog& d) {
        shown << d.objectName();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(kvtest::StartProgram(app));
    app.state.connection.SiteDatabasePath = path;
    app.mainWindow()->commEntry("MCommDial");
    ASSERT_EQ(ui.platformMessages.size(), 1);
    EXPECT_TRUE(ui.platformMessages[0].contains("The site database " + path + " cannot be opened: "));
    EXPECT_EQ(shown, QStringList{"DialEntry"});
    EXPECT_EQ(fileBytes(path), "this is not a database\n");
    app.mainWindow()->close();
}

} // namespace

// ---------------------------------------------------------------- a file another program holds

// The sqlite3 tool holding the file in an exclusive transaction, as another
// program writing it would. Like sqliteRan, it waits as long as it takes;
// when the file is not held, problem() says why.
struct OtherProgramLock {
    std::optional<kvtest::OutsideProgram> tool;
    bool hold(const QString& file)
    {
        // With -bail a failed BEGIN ends the tool rather than going on to
        // say "held".
        tool.emplace("sqlite3", QStringList{"-bail", file});
        if (!tool->start())
            return false;
        tool->write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        return tool->waitForOutput("held");
    }
    std::string problem() const { return tool ? tool->problem() : "not asked to hold the file"; }
    void release()
    {
        if (!tool || !tool->running())
            return;
        tool->write("ROLLBACK;\n.quit\n");
        tool->closeInput();
        tool->finish();
    }
    ~OtherProgramLock() { release(); }
};

// Each step waits a moment for the file, then says it is in use; nothing is
// written, and the file holds what it held.
TEST_F(SiteFixture, AFileAnotherProgramHoldsIsSaidInUseAndNothingIsWritten)
{
    fill({{"Alpha", "5551000", "a"}, {"Bravo", "5552000", "b"}});
    const SiteRowKey alpha = rowOf("Alpha"), bravo = rowOf("Bravo");
    OtherProgramLock other;
    ASSERT_TRUE(other.hold(path)) << other.problem();
    EXPECT_FALSE(db.entries());
    EXPECT_TRUE(db.inUse());
    EXPECT_FALSE(db.insert({"Charlie", "5553000", ""}));
    EXPECT_TRUE(db.inUse());
    EXPECT_EQ(db.update(alpha, "5550000", "x"), SiteDatabase::Change::Failed);
    EXPECT_TRUE(db.inUse());
    EXPECT_EQ(db.remove(bravo), SiteDatabase::Change::Failed);
    EXPECT_TRUE(db.inUse());
    SiteDatabase second;
    EXPECT_EQ(second.open(path), SiteDatabase::OpenResult::Failed);
    // Opening and reading say it in the same words.
    EXPECT_EQ(second.openFailureMessage(),
              "The site database " + path + " is in use by another program. Try again in a moment.");
    other.release();

    QByteArray rows;
    ASSERT_TRUE(sqliteRan(path, "SELECT Site, Number, Notes FROM \"Phone Numbers\" ORDER BY Site", &rows));
    EXPECT_EQ(QJsonDocument::fromJson(rows).array(),
              QJsonArray({QJsonObject{{"Site", "Alpha"}, {"Number", "5551000"}, {"Notes", "a"}},
                          QJsonObject{{"Site", "Bravo"}, {"Number", "5552000"}, {"Notes", "b"}}}));
    EXPECT_TRUE(db.entries());
}

// The edits of the shown entry stay in its boxes while the file is held:
// moving to another entry and Dial keep the window on them, and Dial writes
// them once the file is free.
TEST_F(SiteFixture, EditsStayWhileAnotherProgramHoldsTheFile)
{
    fill({{"Alpha", "5551000", "a"}, {"Bravo", "5552000", "b"}});
    auto w = window();
    type(w->txtNumber, "5559999");
    OtherProgramLock other;
    ASSERT_TRUE(other.hold(path)) << other.problem();
    const QString inUse = "|The site database " + path + " is in use by another program. Try again in a moment.";

    w->DBList1->setCurrentRow(1);
    EXPECT_EQ(w->DBList1->currentRow(), 0);
    EXPECT_EQ(w->txtSite->text(), "Alpha");
    EXPECT_EQ(w->txtNumber->text(), "5559999");
    QTest::mouseClick(w->sscDial, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->txtNumber->text(), "5559999");
    EXPECT_EQ(ui.platformMessages, QStringList({inUse, inUse}));

    other.release();
    QTest::mouseClick(w->sscDial, Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(state.shell.modem.DialSequence, "5559999");
    EXPECT_EQ(stored(), (QList<SiteEntry>{{"Alpha", "5559999", "a"}, {"Bravo", "5552000", "b"}}));
}

// Overwriting an existing entry needs the table read again: while the file
// is held the typed entry stays new, so its number never lands on the entry
// shown before.
TEST_F(SiteFixture, OverwriteWhileAnotherProgramHoldsTheFileKeepsTheTypedEntry)
{
    fill({{"Alpha", "5551000", "a"}, {"Bravo", "5552000", "b"}});
    auto w = window();
    w->DBList1->setCurrentRow(1);
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    type(w->txtSite, "alpha");
    type(w->txtNumber, "5559999");
    OtherProgramLock other;
    ASSERT_TRUE(other.hold(path)) << other.problem();
    ui.nextAnswer = 1;
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    EXPECT_EQ(w->sscAddNew->text(), "Add");
    EXPECT_EQ(w->txtSite->text(), "alpha");
    EXPECT_EQ(w->txtNumber->text(), "5559999");
    other.release();

    // Tried again once the file is free: Alpha takes the number.
    QTest::mouseClick(w->sscAddNew, Qt::LeftButton);
    EXPECT_EQ(w->txtSite->text(), "Alpha");
    QTest::mouseClick(w->sscDial, Qt::LeftButton);
    EXPECT_EQ(stored(), (QList<SiteEntry>{{"Alpha", "5559999", ""}, {"Bravo", "5552000", "b"}}));
}
