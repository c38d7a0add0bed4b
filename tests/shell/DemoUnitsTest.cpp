// The demo chain's units as the program reads them: each identifies itself
// with an interface option that gives the Setup menu its settings entry, and
// its event records and drive files date from before its clock.

#include "link/UnitIdentification.h"
#include "shell/MenuRules.h"
#include "sim/SimScenario.h"
#include "sim/SimScenarioDemo.h"
#include "sim/SimStatus.h"
#include "state/ProgramState.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kv;

TEST(DemoUnits, InterfaceOptionsTheProgramKnowsAndDatesBeforeTheUnitsClock)
{
    kvsim::SimChain chain(3);
    kvsim::installDemoUnits(chain);
    const kvsim::SimStatus clock;
    const QDateTime now(QDate(2000 + clock.year, clock.month, clock.day), QTime(clock.hour, clock.minute));
    const char* captions[] = {"&Ethernet Settings", "&Wireless Settings", "&GPRS Settings"};
    for (int i = 0; i < 3; ++i) {
        ProgramState state;
        ASSERT_EQ(CheckVersionReply(state, chain.unit(i).answer("vers", QByteArray()) + "\r\n>"), 0) << i;
        const SetupMenuState menu = SetupMenuOnOpen(QString::fromLatin1(state.logon.InterfaceOptionText), 0, 0);
        EXPECT_EQ(menu.interfaceCaption, captions[i]) << i;
        EXPECT_TRUE(menu.interfaceEnabled) << i;

        // Seconds, minutes, hours, code, day, month, year after a first byte.
        for (const QByteArray& r : chain.unit(i).answer("waev", QByteArray()).split('\n')) {
            const QByteArray e = r.trimmed();
            ASSERT_EQ(e.size(), 16);
            const QDateTime at(QDate(2000 + e.mid(14, 2).toInt(), e.mid(12, 2).toInt(), e.mid(10, 2).toInt()),
                               QTime(e.mid(6, 2).toInt(), e.mid(4, 2).toInt(), e.mid(2, 2).toInt()));
            EXPECT_TRUE(at.isValid() && at < now) << e.constData();
        }
    }
    const auto drive = kvsim::demoFlashDrive("KELVARA SITE 1");
    for (const kvsim::SimFlashFile& f : drive->files) {
        const QDateTime at(QDate(1980 + (f.fatDate >> 9), (f.fatDate >> 5) & 0xF, f.fatDate & 0x1F),
                           QTime(f.fatTime >> 11, (f.fatTime >> 5) & 0x3F, (f.fatTime & 0x1F) * 2));
        EXPECT_TRUE(at.isValid() && at < now) << f.name.constData();
    }
}
