// The printer dialog and the question it asks the print system. The question
// (the connection and the answer together) is bounded as a whole; its default
// is the user's own choice, else the system's. The dialog shows the queues
// with their locations as plain text, the default marked and preselected when
// no printer was chosen yet, says so while it asks, and says why in the
// system's own words when the print system gives no queues; Cancel and the
// PDF printer work at once.

#include "results/ui/SelectPrinter.h"
#include "core/ui/CutText.h"
#include "state/ProgramState.h"
#include "support/EnvironmentValue.h"
#include "support/Fakes.h"
#include "support/FullScheduler.h"
#include "support/OutsideProgram.h"
#include "support/PrintChoosersForTests.h"
#include "support/SchedulerAt.h"
#include "support/StandInScheduler.h"
#include "support/TextFits.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kv;
using kvtest::StandInScheduler;

namespace {

StandInScheduler::Behaviour listing(int answerAfterMs = 0)
{
    StandInScheduler::Behaviour b;
    b.listsQueues = true;
    b.answerAfterMs = answerAfterMs;
    b.queues = {{"Back_Office", "Hall", false}, {"Front_Office_Laser", "Room 12", true}};
    return b;
}

// The question asked as the dialog asks it; how long the answer took.
PrintQueueList ask(qint64* tookMs = nullptr)
{
    AnswerPoint at;
    std::optional<PrintQueueList> answer;
    QElapsedTimer clock;
    clock.start();
    AskPrintQueues(at, PrintQueueAskMs, [&](const PrintQueueList& list) { answer = list; });
    EXPECT_TRUE(kvtest::WaitUntil([&] { return answer.has_value(); }));
    if (tookMs)
        *tookMs = clock.elapsed();
    return answer.value_or(PrintQueueList());
}

// A stall of the question's thread until released (or a minute passed).
struct Stall {
    std::function<void()> stall()
    {
        return [this] {
            std::unique_lock lock(m);
            released.wait_for(lock, std::chrono::minutes(1), [this] { return free; });
        };
    }
    void release()
    {
        std::lock_guard lock(m);
        free = true;
        released.notify_all();
    }
    ~Stall() { release(); }
    std::mutex m;
    std::condition_variable released;
    bool free = false;
};

// A socket that is there but not listened on.
struct DeadSocket {
    explicit DeadSocket(const QString& path)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ~DeadSocket() { ::close(fd); }
    int fd = -1;
};

// The texts of the list's cells shown cut (their whole text the cell's tool
// tip), row by row; a cell is shown whole when its column holds its text and
// the column lies inside the list.
QStringList CutCells(const SelectPrinter& d)
{
    QStringList cut;
    QTreeWidget* list = d.lstPrinters;
    const int shown = list->viewport()->width();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        for (int column = 0; column < 2; ++column) {
            const QRect cell = list->visualRect(list->indexFromItem(row, column));
            const int need = list->sizeHintForIndex(list->indexFromItem(row, column)).width();
            const bool whole = need <= cell.width() && cell.left() >= 0 && cell.right() < shown;
            if (!whole)
                cut << row->text(column);
            EXPECT_EQ(row->toolTip(column), whole ? QString() : PlainToolTip(row->text(column)))
                << row->text(column).toStdString();
        }
    }
    return cut;
}

// The list's headings drawn cut at the font and the widths shown.
QStringList CutHeadings(const SelectPrinter& d)
{
    QStringList cut;
    const QHeaderView* header = d.lstPrinters->header();
    for (int column = 0; column < header->count(); ++column) {
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(0, 0, header->sectionSize(column), header->height());
        option.section = column;
        option.text = d.lstPrinters->headerItem()->text(column);
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        if (option.fontMetrics.horizontalAdvance(option.text) > label.width())
            cut << option.text;
    }
    return cut;
}

} // namespace

// A scheduler slow to answer, but within the limit, is answered in one
// request, well within the limit (asked per wait, the default's own question
// came on top); the default is the user's own choice when it names a listed
// queue, else the system's.
TEST(PrintQueueQuestion, TheWholeQuestionIsBoundAndTheDefaultIsTheUsersElseTheSystems)
{
    {
        StandInScheduler slow(listing(1800));
        kvtest::EnvironmentValue none("LPDEST", "");
        qint64 took = 0;
        const PrintQueueList list = ask(&took);
        std::cout << "A scheduler answering after 1.8 s: the queues came after " << took << " ms\n";
        EXPECT_TRUE(list.answered()) << list.error.toStdString();
        EXPECT_EQ(list.names, (QStringList{"Back_Office", "Front_Office_Laser"}));
        EXPECT_EQ(list.locations.value("Front_Office_Laser"), "Room 12");
        EXPECT_EQ(list.defaultName, "Front_Office_Laser");
        EXPECT_LT(took, PrintQueueAskMs);
    }
    StandInScheduler quick(listing());
    const struct {
        QByteArray userDefault;
        QString expected;
    } cases[] = {{"Back_Office", "Back_Office"}, {"Back_Office/draft", "Back_Office"}, {"Gone", "Front_Office_Laser"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userDefault.toStdString());
        kvtest::EnvironmentValue own("LPDEST", c.userDefault);
        EXPECT_EQ(ask().defaultName, c.expected);
    }
}

// However the scheduler holds the question up, its answer comes by the bound:
// the print system did not answer. A connection that is never taken, an
// answer that drips a byte every 0.2 s (libcups's own wait for the next byte
// never runs out), and a name lookup of the scheduler's host that takes long
// (a stall before the connection stands for it). The dripping answer's
// connection is cut at the bound, so the question's thread ends too.
TEST(PrintQueueQuestion, TheAnswerComesByTheBoundWhateverTheSchedulerDoes)
{
    StandInScheduler::Behaviour dripping = listing();
    dripping.dripMs = 200;
    std::shared_ptr<StandInScheduler> drip;
    Stall stall;
    const struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> scheduler;
        std::function<void()> stall;
    } cases[] = {
        {"a connection never taken", [] { return std::make_shared<kvtest::FullScheduler>(); }, {}},
        {"an answer dripping", [&] { return drip = std::make_shared<StandInScheduler>(dripping); }, {}},
        {"a slow name lookup", [] { return std::make_shared<StandInScheduler>(listing()); }, stall.stall()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> scheduler = c.scheduler();
        AnswerPoint at;
        std::optional<PrintQueueList> answer;
        QElapsedTimer clock;
        clock.start();
        AskPrintQueues(at, PrintQueueAskMs, [&](const PrintQueueList& list) { answer = list; }, c.stall);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return answer.has_value(); }));
        const qint64 took = clock.elapsed();
        std::cout << "The question, " << c.name << ": answered after " << took << " ms\n";
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->outcome, PrintQueueList::Outcome::Silent);
        EXPECT_EQ(answer->error, PrintSystemSilentText);
        EXPECT_GE(took, PrintQueueAskMs - 100);
        EXPECT_LT(took, PrintQueueAskMs + 1500);
        if (scheduler == drip) {
            EXPECT_TRUE(kvtest::WaitUntil([&] { return drip->allClosed(); }))
                << "the question's connection is cut, and its thread ends";
        }
    }
}

// OK in the print dialog before the print system's first answer, which drips
// a byte every 0.2 s: the wait ends by the bound (not when the drip ends,
// minutes later), and with no answer the printer dialog opens for the PDF
// printer's file.
TEST(PrintQueueQuestion, OkBeforeADrippingAnswerWaitsOnlyTheBound)
{
    StandInScheduler::Behaviour b = listing();
    b.dripMs = 200;
    StandInScheduler dripping(b);
    kvtest::EngineRig rig;
    rig.state.unit.CurrentLinkState = 10; // the unit's reports are offered
    PrintChoices choices;
    PrintFrm d(rig.state, choices, DefaultPrintChoosers(nullptr), "Kelvara II", nullptr);
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> printerDialogAt;
    d.runModal = [&](const QString&, QDialog&) {
        printerDialogAt = clock.elapsed();
        return int(QDialog::Rejected);
    };
    d.show();
    QTest::mouseClick(d.butOK, Qt::LeftButton);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return printerDialogAt.has_value(); }));
    std::cout << "OK before a dripping answer: the printer dialog opened after " << *printerDialogAt << " ms\n";
    EXPECT_LT(*printerDialogAt, PrintQueueAskMs + 1500);
    ASSERT_TRUE(choices.printer);
    EXPECT_TRUE(choices.printer->toPdf());
}

// Without queues the dialog offers the PDF printer (and a queue chosen before)
// and says why, in the system's own words; with none set up, that it has none.
TEST(SelectPrinter, SaysWhyThePrintSystemOffersNoQueues)
{
    QTemporaryDir dir;
    GeneralSettings settings;
    struct Case {
        const char* name;
        std::function<void(std::optional<StandInScheduler>&, std::optional<DeadSocket>&)> scheduler;
        QString said;
    };
    const QList<Case> cases = {
        {"no scheduler's socket", [](auto&, auto&) {}, "The printing system cannot be reached (No such file or directory)."},
        {"nobody listening", [&](auto&, std::optional<DeadSocket>& dead) { dead.emplace(dir.filePath("cups.sock")); },
         "The printing system cannot be reached (Connection refused)."},
        {"a scheduler that keeps quiet",
         [](std::optional<StandInScheduler>& s, auto&) { s.emplace(StandInScheduler::Behaviour{}); },
         "The printing system did not answer."},
        {"no queues set up",
         [](std::optional<StandInScheduler>& s, auto&) {
             StandInScheduler::Behaviour b;
             b.listsQueues = true;
             s.emplace(b);
         },
         SelectPrinterText::NoQueues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DeadSocket> dead;
        std::optional<kvtest::SchedulerAt> at;
        std::optional<StandInScheduler> scheduler;
        c.scheduler(scheduler, dead);
        if (!scheduler)
            at.emplace(dir.filePath("cups.sock"));
        PrinterChoice before;
        before.queue = "Front_Office_Laser";
        SelectPrinter d(before, {{"Front_Office_Laser", "Room 12"}}, DefaultPrintChoosers(nullptr), settings, nullptr);
        d.show();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
        EXPECT_EQ(d.lblStatus->text().toStdString(), c.said.toStdString());
        EXPECT_TRUE(d.lblStatus->isVisible());
        QApplication::processEvents(); // the layout's turn
        EXPECT_EQ(kvtest::cutTexts(&d), QStringList()) << "shown whole";
        const bool answered = c.said == SelectPrinterText::NoQueues;
        const QStringList offered =
            answered ? QStringList{"PDF"} : QStringList{"Front_Office_Laser\tRoom 12", "PDF"};
        EXPECT_EQ(kvtest::PrintersOffered(d), offered);
        EXPECT_EQ(d.choice().queue, answered ? QString() : "Front_Office_Laser");
        QTest::mouseClick(d.butCancel, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

// The queues come while the dialog is open: until then it says it asks, and
// the PDF printer and Cancel work. Then the default is marked and, with no
// printer chosen before, selected; names and locations are shown as plain
// text on one line and whole (the list scrolls); copies and sides belong to
// a queue.
TEST(SelectPrinter, ShowsTheQueuesAsTheyComeWithTheDefaultMarked)
{
    StandInScheduler::Behaviour b = listing(300);
    const QByteArray longName = "Print_Room_" + QByteArray(120, 'x');
    b.queues.append({longName, "<b>Lab</b>\r\n2nd floor", false});
    StandInScheduler slow(b);
    kvtest::EnvironmentValue none("LPDEST", "");
    GeneralSettings settings;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf");

    // The PDF printer at once, its file asked for by OK.
    {
        PrintChoosers choosers = DefaultPrintChoosers(nullptr);
        choosers.saveFile = kvtest::FileOnlyChoosers(&pdf).saveFile;
        SelectPrinter d(std::nullopt, {}, choosers, settings, nullptr);
        d.show();
        EXPECT_EQ(d.lblStatus->text(), SelectPrinterText::Asking);
        EXPECT_EQ(kvtest::PrintersOffered(d), QStringList{"PDF"});
        EXPECT_FALSE(d.txtCopies->isEnabled());
        QTest::mouseClick(d.butOK, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.asked());
        EXPECT_TRUE(d.choice().toPdf());
        EXPECT_EQ(d.choice().pdfFile, pdf);
    }
    SelectPrinter d(std::nullopt, {}, DefaultPrintChoosers(nullptr), settings, nullptr);
    d.show();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
    EXPECT_EQ(kvtest::PrintersOffered(d),
              (QStringList{"Back_Office\tHall", "Front_Office_Laser (default)\tRoom 12",
                           QString(longName) + "\t<b>Lab</b>??2nd floor", "PDF"}));
    EXPECT_FALSE(d.lblStatus->isVisible());
    EXPECT_EQ(d.choice().queue, "Front_Office_Laser");
    EXPECT_TRUE(d.txtCopies->isEnabled());
    EXPECT_TRUE(d.optTwoSided->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(CutCells(d), QStringList{QString(longName)}) << "the long name is cut, the locations are not";

    ASSERT_TRUE(kvtest::ClickPrinter(d, "Back_Office"));
    d.txtCopies->setValue(2);
    QTest::mouseClick(d.optTwoSided, Qt::LeftButton);
    // Enter presses the button that has the focus.
    d.butOK->setFocus();
    QTest::keyClick(d.butOK, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    PrinterChoice expected;
    expected.queue = "Back_Office";
    expected.copies = 2;
    expected.twoSided = true;
    EXPECT_TRUE(d.choice() == expected);
}

// The sides start at a queue's own default as the user picks it (the queue
// chosen before at the sides chosen for it); the choice carries the queue's
// paper as the print system told it, and the paper known before when the
// print system does not answer.
TEST(SelectPrinter, AQueuePickedStartsAtItsOwnSidesAndCarriesItsPaper)
{
    StandInScheduler::Behaviour b = listing();
    b.queues = {{"Duplex_Letter", "Hall", true, "na_letter_8.5x11in", "two-sided-long-edge"},
                {"Simplex_A4", "Room 12", false, "iso_a4_210x297mm", "one-sided"},
                {"Plain", "", false, {}, {}}};
    std::optional<StandInScheduler> scheduler(b);
    kvtest::EnvironmentValue none("LPDEST", "");
    GeneralSettings settings;
    auto shown = [](const SelectPrinter& d) {
        return QString("%1 %2 %3")
            .arg(d.choice().queue, d.optTwoSided->isChecked() ? "two-sided" : "one-sided", d.choice().paper)
            .toStdString();
    };
    {
        SelectPrinter d(std::nullopt, {}, DefaultPrintChoosers(nullptr), settings, nullptr);
        d.show();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
        EXPECT_EQ(shown(d), "Duplex_Letter two-sided na_letter_8.5x11in") << "the default, preselected";
        const struct {
            QString queue;
            std::string expected;
        } picks[] = {{"Simplex_A4", "Simplex_A4 one-sided iso_a4_210x297mm"},
                     {"Duplex_Letter", "Duplex_Letter two-sided na_letter_8.5x11in"},
                     {"Plain", "Plain one-sided "},
                     {QString(), " one-sided "}};
        for (const auto& p : picks) {
            SCOPED_TRACE(p.queue.toStdString());
            QTest::mouseClick(d.optTwoSided->isChecked() ? d.optOneSided : d.optTwoSided, Qt::LeftButton);
            ASSERT_TRUE(kvtest::ClickPrinter(d, p.queue));
            if (!p.queue.isEmpty()) {
                EXPECT_EQ(shown(d), p.expected);
            }
        }
    }
    // The queue chosen before keeps the sides chosen for it, and its paper
    // comes from the answer.
    PrinterChoice before;
    before.queue = "Simplex_A4";
    before.twoSided = true;
    before.paper = "na_legal_8.5x14in"; // as it was once
    {
        SelectPrinter d(before, {}, DefaultPrintChoosers(nullptr), settings, nullptr);
        d.show();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
        EXPECT_EQ(shown(d), "Simplex_A4 two-sided iso_a4_210x297mm");
    }
    // Without an answer the paper known before stays.
    scheduler.reset();
    QTemporaryDir dir;
    kvtest::SchedulerAt nowhere(dir.filePath("cups.sock"));
    SelectPrinter d(before, {}, DefaultPrintChoosers(nullptr), settings, nullptr);
    d.show();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
    EXPECT_EQ(shown(d), "Simplex_A4 two-sided na_legal_8.5x14in");
}

// Long names and locations share the list's width: a column whose texts fit
// in half of it is shown whole and the other has the rest; when both need
// more, each has half. What is cut shows whole as its tool tip, as plain text.
// The headings are always seen whole, above names and locations shorter than
// they are too.
TEST(SelectPrinter, LongNamesAreCutAndTheLocationsStayInView)
{
    const QString longName = "Print_Room_" + QString(150, 'x');
    const QString longPlace = "<b>Lab</b> " + QString(150, 'y');
    const struct {
        const char* name;
        QString queue, location;
        QStringList cut;
    } cases[] = {
        {"short ones", "Back_Office", "Hall", {}},
        {"shorter than the headings", "A", "B", {}},
        {"a long name", longName, "Room 12", {longName}},
        {"a long location", "Back_Office", longPlace, {longPlace}},
        {"both long", longName, longPlace, {longName, longPlace}},
    };
    GeneralSettings settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintQueueList list;
        list.outcome = PrintQueueList::Outcome::Answered;
        list.names = {c.queue};
        list.locations = {{c.queue, c.location}};
        PrintChoosers choosers;
        choosers.askQueues = kvtest::AnsweringQueues(list);
        SelectPrinter d(std::nullopt, {}, choosers, settings, nullptr);
        d.show();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
        QApplication::processEvents();
        EXPECT_EQ(CutCells(d), c.cut);
        EXPECT_EQ(CutHeadings(d).join(", ").toStdString(), "");
        const int half = d.lstPrinters->viewport()->width() / 2;
        if (c.cut.size() == 2) {
            EXPECT_NEAR(d.lstPrinters->columnWidth(0), half, 1);
        }
        // A wider window shows more of what was cut, the locations still in view.
        d.resize(d.width() * 3 / 2, d.height());
        QApplication::processEvents();
        EXPECT_EQ(CutCells(d), c.cut);
        EXPECT_EQ(CutHeadings(d).join(", ").toStdString(), "");
        EXPECT_EQ(d.lstPrinters->columnWidth(0) + d.lstPrinters->columnWidth(1), d.lstPrinters->viewport()->width());
    }
}

// OK is the default button: Enter in the list chooses the row selected (by
// the arrow keys too), and so does a double-click on a row. Enter on a focused
// button presses that button; Enter in the Copies box takes the number and
// presses none.
TEST(SelectPrinter, EnterInTheListAndADoubleClickChooseThePrinter)
{
    PrintQueueList queues;
    queues.outcome = PrintQueueList::Outcome::Answered;
    queues.names = {"Back_Office", "Front_Office_Laser"};
    queues.defaultName = "Front_Office_Laser";
    GeneralSettings settings;
    int fileAsked = 0;
    PrintChoosers choosers;
    choosers.askQueues = kvtest::AnsweringQueues(queues);
    choosers.saveFile = [&](QWidget*, const QString&, const QString&, const QString&, QString*) {
        ++fileAsked;
        return QString();
    };
    auto enter = [](QWidget* w, Qt::Key key = Qt::Key_Return) {
        w->setFocus();
        QTest::keyClick(w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    };
    const struct {
        const char* name;
        std::function<void(SelectPrinter&)> act;
        bool closed;
        int result;
        QString queue;
    } cases[] = {
        {"Return in the list", [&](SelectPrinter& d) { enter(d.lstPrinters); }, true, QDialog::Accepted,
         "Front_Office_Laser"},
        {"an arrow key, then the keypad's Enter",
         [&](SelectPrinter& d) {
             d.lstPrinters->setFocus();
             QTest::keyClick(d.lstPrinters, Qt::Key_Up);
             enter(d.lstPrinters, Qt::Key_Enter);
         },
         true, QDialog::Accepted, "Back_Office"},
        {"a double-click",
         [&](SelectPrinter& d) {
             const QRect row = d.lstPrinters->visualItemRect(d.lstPrinters->topLevelItem(0));
             QTest::mouseClick(d.lstPrinters->viewport(), Qt::LeftButton, {}, row.center());
             QTest::mouseDClick(d.lstPrinters->viewport(), Qt::LeftButton, {}, row.center());
         },
         true, QDialog::Accepted, "Back_Office"},
        {"Return on Cancel", [&](SelectPrinter& d) { enter(d.butCancel); }, true, QDialog::Rejected, ""},
        {"Return on Browse...", [&](SelectPrinter& d) { enter(d.butFile); }, false, 0, "Front_Office_Laser"},
        {"Return in Copies",
         [&](SelectPrinter& d) {
             d.txtCopies->setFocus();
             QTest::keyClick(d.txtCopies, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(d.txtCopies, "3");
             enter(d.txtCopies);
             EXPECT_EQ(d.txtCopies->value(), 3);
         },
         false, 0, "Front_Office_Laser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fileAsked = 0;
        SelectPrinter d(std::nullopt, {}, choosers, settings, nullptr);
        d.show();
        ASSERT_TRUE(kvtest::WaitForWindowActive(&d));
        ASSERT_TRUE(kvtest::WaitUntil([&] { return d.asked(); }));
        EXPECT_TRUE(d.butOK->isDefault());
        c.act(d);
        EXPECT_EQ(!d.isVisible(), c.closed);
        if (c.closed) {
            EXPECT_EQ(d.result(), c.result);
        }
        if (!c.closed || c.result == QDialog::Accepted) {
            EXPECT_EQ(d.choice().queue.toStdString(), c.queue.toStdString());
        }
        EXPECT_EQ(fileAsked, std::string(c.name) == "Return on Browse..." ? 1 : 0);
    }
}

// OK in the Print window before the print system's first answer: only OK
// waits (Cancel, Select... and Print To File work at once), and the answer
// that comes is the one the printer dialog then shows; so is the answer on
// its way when Select... opens the printer dialog (before or during OK's
// wait). The print system is asked once.
TEST(PrintFrmWait, CancelWorksAtOnceAndThePrinterDialogShowsTheAnswerThatCame)
{
    StandInScheduler silent(StandInScheduler::Behaviour{});
    ProgramState state;
    state.unit.CurrentLinkState = 10; // the unit's reports are offered
    const auto questions = [&] { return silent.operations().count(StandInScheduler::GetPrinters); };

    // Cancel while OK waits.
    {
        kvtest::OnSelectPrinter none([](SelectPrinter& p) {
            ADD_FAILURE() << "a printer dialog opened";
            p.reject();
        });
        PrintChoices choices;
        PrintFrm d(state, choices, DefaultPrintChoosers(nullptr), "Kelvara II", nullptr);
        d.show();
        QTest::mouseClick(d.butOK, Qt::LeftButton);
        EXPECT_FALSE(d.butOK->isEnabled());
        EXPECT_TRUE(d.butSelect->isEnabled());
        // Print To File needs no printer: OK is pressed again, and waits
        // again once the printer is wanted.
        QTest::mouseClick(d.chkFile, Qt::LeftButton);
        EXPECT_TRUE(d.butOK->isEnabled());
        QTest::mouseClick(d.chkFile, Qt::LeftButton);
        QTest::mouseClick(d.butOK, Qt::LeftButton);
        EXPECT_FALSE(d.butOK->isEnabled());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(d.butCancel, Qt::LeftButton);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return !d.isVisible(); }));
        std::cout << "Cancel while OK waits for a silent print system: closed after " << clock.elapsed() << " ms\n";
        EXPECT_FALSE(choices.PrintDialogResult);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return questions() == 1; })) << "the window's question reached it";
    }

    const struct {
        const char* name;
        std::function<void(PrintFrm&)> press;
    } cases[] = {
        {"OK", [](PrintFrm& d) { QTest::mouseClick(d.butOK, Qt::LeftButton); }},
        {"Select...", [](PrintFrm& d) { QTest::mouseClick(d.butSelect, Qt::LeftButton); }},
        {"OK, then Select...",
         [](PrintFrm& d) {
             QTest::mouseClick(d.butOK, Qt::LeftButton);
             QTest::mouseClick(d.butSelect, Qt::LeftButton);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype asked = questions();
        PrintChoices choices;
        QString said;
        qint64 saidAfter = -1;
        QElapsedTimer clock;
        kvtest::OnSelectPrinter printerDialog([&](SelectPrinter& p) {
            EXPECT_TRUE(kvtest::WaitUntil([&] { return p.asked(); }));
            saidAfter = clock.elapsed();
            said = p.lblStatus->text();
            QTest::mouseClick(p.butCancel, Qt::LeftButton);
        });
        PrintFrm d(state, choices, DefaultPrintChoosers(nullptr), "Kelvara II", nullptr);
        d.show();
        clock.start();
        c.press(d);
        ASSERT_TRUE(kvtest::WaitUntil([&] { return printerDialog.shown == 1 && saidAfter >= 0; }));
        std::cout << c.name << " before a silent print system's answer: the printer dialog said why after "
                  << saidAfter << " ms\n";
        EXPECT_EQ(said, PrintSystemSilentText);
        EXPECT_EQ(questions() - asked, 1) << "asked once";
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.butCancel->isEnabled());
        QTest::mouseClick(d.butCancel, Qt::LeftButton);
    }
}
