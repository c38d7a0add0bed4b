// The reply-reading helpers: fields, date, time, dial strings and address lines.

#include "link/ReplyFields.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(ReplyFields, CountFields)
{
    struct Case { QByteArray text, sep; int count; };
    const Case cases[] = {
        {"A\r\nB", "\r\n", 2},
        {"\r\n>", "\r\n", 2},       // the bare prompt: what a write accepts
        {"A\r\n>", "\r\n", 2},      // one line and the prompt
        {"A\r\nB\r\n>", "\r\n", 3}, // two lines: refused by the write check
        {"A\r\n", "\r\n", 1},
        {"", "\r\n", 0},
        {"", "", 0},
        {"abc", "", 1},
        {"abc", ",", 1},
        {",,", ",", 2},
        {"a,,b", ",", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountFields(c.text, c.sep), c.count) << c.text.toStdString();
}

TEST(ReplyFields, GetField)
{
    struct Case { QByteArray text; int n; QByteArray sep, field; };
    const Case cases[] = {
        {"a,b,c", 3, ",", "c"},
        {"a,b,c", 1, ",", "a"},
        {"a,b", 3, ",", ""},
        {"a,b", 0, ",", ""},
        {"a,b", -1, ",", ""},
        {"a,b", 1, "", ""},
        {"a,,b", 2, ",", ""},
        {"one\r\ntwo\r\n>", 2, "\r\n", "two"},
        {"A\r\n", 1, "\r\n", "A"}, // n = CountFields is the field before a final separator
        {"A\r\nB", 2, "\r\n", "B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetField(c.text, c.n, c.sep), c.field) << c.text.toStdString() << " n=" << c.n;
}

TEST(ReplyFields, IsValidDate)
{
    for (const char* good : {"02/29/04", "02/29/00", "12/31/99", "01/01/00", "04/30/05", "02/28/05",
                             "02-29/04", "02/29-04"}) // either separator position is enough
        EXPECT_TRUE(IsValidDate(good)) << good;
    for (const char* bad : {"02/29/05", "13/01/05", "00/10/05", "04/31/05", "01/00/05", "1/1/05",
                            "01/01/2005", "", "ab/cd/ef", "01-01-05", "01/0x/05"})
        EXPECT_FALSE(IsValidDate(bad)) << bad;
}

TEST(ReplyFields, IsValidTime)
{
    for (const char* good : {"23:59:59", "00:00:00", "12:30-00"})
        EXPECT_TRUE(IsValidTime(good)) << good;
    for (const char* bad : {"24:00:00", "23:60:00", "23:59:60", "1:00:00", "", "12-30-00", "aa:bb:cc"})
        EXPECT_FALSE(IsValidTime(bad)) << bad;
}

TEST(ReplyFields, IsValidDialString)
{
    EXPECT_TRUE(IsValidDialString(""));
    EXPECT_TRUE(IsValidDialString("0123456789ABCDabcd*#P"));
    EXPECT_TRUE(IsValidDialString(QByteArray(30, '9')));
    EXPECT_FALSE(IsValidDialString(QByteArray(31, '9')));
    EXPECT_FALSE(IsValidDialString("555p1234")) << "only an upper-case P";
    EXPECT_FALSE(IsValidDialString("555 1234"));
    EXPECT_FALSE(IsValidDialString("555E"));
    EXPECT_FALSE(IsValidDialString("555\r"));
}

TEST(ReplyFields, FormatIpAddressLine)
{
    struct Case { QByteArray line, address; };
    const Case cases[] = {
        {"label: 10.0.0.1 ", "010.000.000.001"},
        {"IP Address: 192.168.1.5 (DHCP)", "192.168.001.005"},
        {"Mask:255.255.255.0 x", "255.255.255.000"},
        {"label: 10.0.0.1", ""},        // no blank behind the last group
        {"label 10.0.0.1 ", ""},        // no ":"
        {"label: 10.0.1 ", ""},         // three groups
        {"label: 10.x.0.1 ", ""},       // a group that is not a number
        {"label: 10..0.1 ", ""},        // an empty group
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatIpAddressLine(c.line), c.address) << c.line.toStdString();
}
