// The fixed-pitch font of the lists, texts and boxes whose columns must line
// up: each choice the windows make is drawn in one pitch at the size and
// weight asked for, a face asked for comes first when it is installed and
// lines up, a missing or proportional face is passed over, and the choice
// still lines up where fontconfig makes a proportional face the first choice
// for "monospace" (checked in a child process with a fontconfig setup of its
// own, since fontconfig reads its setup once). The checks hold whatever
// fonts are installed.
#include "core/ui/FixedPitchFont.h"
#include "core/ui/FrameTextFont.h"
#include "support/ChildTest.h"
#include "support/OnePitch.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Choice {
    QStringList faces;
    double points;
    bool bold;
};

// As the windows ask: frame lists and the terminal, the setup boxes, the
// history list, the live-test lists, the printed report, the saved texts.
const Choice Choices[] = {
    {{"Fixedsys"}, 9, false},      {{"Courier New"}, 10, false}, {{"Courier New"}, 10, true},
    {{"Courier", "Courier New"}, 9.75, true}, {{"Courier New"}, 8.25, true}, {{"Courier New"}, 12, false},
};

QString drawnFamily(const QFont& font)
{
    return QFontInfo(font).family();
}

void expectEveryChoiceLinesUp()
{
    EXPECT_TRUE(kvtest::DrawnInOnePitch(FrameTextFont())) << drawnFamily(FrameTextFont()).toStdString();
    for (const Choice& c : Choices) {
        const QFont f = FixedPitchFont(c.faces, c.points, c.bold);
        const std::string what = c.faces.join(',').toStdString() + " " + std::to_string(c.points) +
                                 (c.bold ? " bold: " : ": ") + drawnFamily(f).toStdString();
        EXPECT_TRUE(kvtest::DrawnInOnePitch(f)) << what;
        EXPECT_EQ(f.pointSizeF(), c.points) << what;
        EXPECT_EQ(f.bold(), c.bold) << what;
        EXPECT_TRUE(QFontDatabase::families().contains(drawnFamily(f))) << what;
    }
}

TEST(FixedPitchFont, EveryChoiceOfTheWindowsLinesUpAtItsSizeAndWeight)
{
    expectEveryChoiceLinesUp();
}

TEST(FixedPitchFont, AnInstalledFaceThatLinesUpComesFirst)
{
    // An installed face, other than the usual choice, whose text lines up.
    const QString usual = drawnFamily(FixedPitchFont({}, 10));
    QString other;
    for (const QString& family : QFontDatabase::families()) {
        if (family == usual || !QFontDatabase::isFixedPitch(family) || drawnFamily(QFont(family)) != family)
            continue;
        QFont f(family);
        f.setPointSizeF(10);
        if (kvtest::DrawnInOnePitch(f)) {
            other = family;
            break;
        }
    }
    if (other.isEmpty())
        GTEST_SKIP() << "one fixed-pitch face installed";
    EXPECT_EQ(drawnFamily(FixedPitchFont({other}, 10)), other);
    EXPECT_EQ(drawnFamily(FixedPitchFont({"No Such Face Anywhere", other}, 10)), other);
}

TEST(FixedPitchFont, AMissingOrProportionalFaceIsPassedOver)
{
    const QString usual = drawnFamily(FixedPitchFont({}, 9));
    // Fontconfig offers some installed face under any name; it is not the
    // one asked for.
    EXPECT_EQ(drawnFamily(FixedPitchFont({"No Such Face Anywhere"}, 9)), usual);

    const QString sans = drawnFamily(QFont("sans-serif"));
    ASSERT_FALSE(kvtest::DrawnInOnePitch(QFont(sans))) << sans.toStdString();
    const QFont f = FixedPitchFont({sans}, 9);
    EXPECT_NE(drawnFamily(f), sans);
    EXPECT_TRUE(kvtest::DrawnInOnePitch(f));
}

// The system's fontconfig setup with one rule more, as a user's own setup
// would add it: `face` first for "monospace". Empty when the system's setup
// is not where it is looked for.
QString ProportionalMonospaceSetup(const QString& folder, const QString& face)
{
    QFile system("/etc/fonts/fonts.conf");
    if (!system.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(system.readAll());
    const QString rules = folder + "/conf.d";
    static const QRegularExpression include("<include([^>]*)>conf\\.d</include>");
    if (!text.contains(include) || !QDir().mkpath(rules))
        return {};
    text.replace(include, "<include\\1>" + rules + "</include>");
    for (const QFileInfo& rule : QDir("/etc/fonts/conf.d").entryInfoList(QDir::Files))
        QFile::link(rule.absoluteFilePath(), rules + "/" + rule.fileName());
    QFile own(rules + "/50-monospace.conf");
    QFile setup(folder + "/fonts.conf");
    if (!own.open(QIODevice::WriteOnly) || !setup.open(QIODevice::WriteOnly))
        return {};
    own.write(("<?xml version=\"1.0\"?>\n<fontconfig>\n  <alias binding=\"strong\">\n"
               "    <family>monospace</family>\n    <prefer><family>" +
               face + "</family></prefer>\n  </alias>\n</fontconfig>\n")
                  .toUtf8());
    setup.write(text.toUtf8());
    return setup.fileName();
}

TEST(FixedPitchFontUnderFontconfig, MonospaceMappedToAProportionalFace)
{
    if (qEnvironmentVariableIsSet("KELVARA_PROPORTIONAL_MONOSPACE")) {
        // The child, under the setup.
        ASSERT_FALSE(kvtest::DrawnInOnePitch(QFontDatabase::systemFont(QFontDatabase::FixedFont)))
            << "the setup did not make monospace proportional";
        expectEveryChoiceLinesUp();
        return;
    }
    const QString sans = drawnFamily(QFont("sans-serif"));
    ASSERT_FALSE(kvtest::DrawnInOnePitch(QFont(sans))) << sans.toStdString();
    QTemporaryDir dir;
    const QString setup = ProportionalMonospaceSetup(dir.path(), sans);
    if (setup.isEmpty())
        GTEST_SKIP() << "no fontconfig setup in /etc/fonts to build on";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FONTCONFIG_FILE", setup);
    env.insert("KELVARA_PROPORTIONAL_MONOSPACE", "1");
    const kvtest::ProgramRun child =
        kvtest::RunChildTest("FixedPitchFontUnderFontconfig.MonospaceMappedToAProportionalFace", env);
    EXPECT_TRUE(kvtest::ChildPassed(child));
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}

} // namespace
