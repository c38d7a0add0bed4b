// Texts fitted at the font drawn: a window whose texts fit keeps its geometry;
// a text that outgrows its label while the window is shown is seen whole, with
// the control beside it moved along and the window grown.

#include "core/ui/DialogSupport.h"
#include "core/ui/TextFit.h"
#include "support/OutsideProgram.h"
#include "support/TextFits.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Row {
    QDialog window;
    QLabel* result;
    QLineEdit* beside;

    Row()
    {
        window.setFixedSize(200, 60);
        result = makeLabel(&window, "lblResult", "00:00", dialogFont(8.25, true), Colours::Navy, false);
        result->setGeometry(10, 10, QFontMetrics(result->font()).horizontalAdvance("00:00") + 2, 20);
        beside = new QLineEdit(&window);
        beside->setGeometry(result->geometry().right() + 5, 10, 60, 20);
    }
};

TEST(TextFit, AWindowWhoseTextsFitKeepsItsGeometry)
{
    TextFitter fitter;
    Row row;
    const QRect label = row.result->geometry();
    row.window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(row.result->geometry(), label);
    EXPECT_EQ(row.window.size(), QSize(200, 60));
}

TEST(TextFit, ATextThatOutgrowsItsLabelWhileShownIsSeenWhole)
{
    TextFitter fitter;
    Row row;
    row.window.show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const int gap = row.beside->x() - row.result->geometry().right();
    row.result->setText("00:00:30 and a much longer result text than the row had room for");
    // Fitted as the change is taken up, not at some later show.
    QCoreApplication::processEvents();
    EXPECT_EQ(kvtest::cutTexts(&row.window), QStringList());
    // The box beside it keeps its distance and stays inside the grown window.
    EXPECT_EQ(row.beside->x() - row.result->geometry().right(), gap);
    EXPECT_LE(row.beside->geometry().right(), row.window.width());
    EXPECT_GT(row.window.width(), 200);
    EXPECT_EQ(row.window.minimumSize(), row.window.maximumSize());
}

TEST(TextFit, AWrappedTextALittleTooWideKeepsItsLinesAsSet)
{
    TextFitter fitter;
    QDialog window;
    window.setFixedSize(400, 120);
    const QString text = "You are currently connected via the link.\nThe second line.";
    QLabel* l = makeLabel(&window, "lblInfo", text, dialogFont(9.75, false), Colours::Black);
    const QFontMetrics fm(l->font());
    // Two lines high, a little narrower than its first line.
    l->setGeometry(20, 10, fm.horizontalAdvance(text.section('\n', 0, 0)) - 12, 2 * fm.lineSpacing() + 2);
    ASSERT_GT(l->heightForWidth(l->width()), l->height());
    window.show();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return kvtest::cutTexts(&window).isEmpty(); }))
        << kvtest::cutTexts(&window).join(" | ").toStdString();
    // Not a word left on a line of its own: as tall as it was.
    EXPECT_EQ(l->height(), 2 * fm.lineSpacing() + 2);
}

TEST(TextFit, AWindowGrowsNoBiggerThanItsScreen)
{
    TextFitter fitter;
    Row row;
    row.result->setText(QString(2000, 'W'));
    row.window.show();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return row.result->width() > 200; }));
    EXPECT_LE(row.window.width(), row.window.screen()->availableGeometry().width());
}

} // namespace
