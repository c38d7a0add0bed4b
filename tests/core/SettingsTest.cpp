// Program settings: defaults of an empty store, the read rules of each key,
// the save-on-exit rule, the protected values, and the serial device map.

#include "core/ProgramSettings.h"
#include "core/QSettingsStore.h"
#include "core/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {

// Each test gets a fresh temporary folder, a key file path inside it, an empty in-memory store and
// a default program state.
struct SettingsFixture : ::testing::Test {
    QTemporaryDir dir;
    // Declared after dir, so dir is already built and has its path when this member is built;
    // members are initialised in declaration order.
    SecretStore secrets{dir.path() + "/secret.key"};
    MemorySettingsStore store;
    ProgramState state;

    // Runs all four loaders, so a test sees every default or stored value at once.
    void loadAll()
    {
        LoadModemSettings(store, state);
        LoadGeneralSettings(store, state, secrets);
        LoadPortSettings(store, state.port);
        LoadProtectedSettings(store, state.shell.secrets, secrets);
    }
};

TEST_F(SettingsFixture, EmptyStoreGivesTheFirstRunDefaults)
{
    // Set beforehand to show that loading replaces it with the default rather than leaving what
    // was there.
    state.unit.PollCommand = "winr 02";
    loadAll();
    EXPECT_EQ(state.port.ConnectionType, 0);
    EXPECT_EQ(state.port.BaudRateIndex, 1);
    EXPECT_EQ(state.port.RemoteAddr, "192.168.001.001");
    EXPECT_EQ(state.port.RemotePort, 3000);
    EXPECT_EQ(state.port.UseServer, "NO");
    const ModemSettings& m = state.shell.modem;
    EXPECT_EQ(m.ModemInitString, "AT&F");
    EXPECT_EQ(m.DialPrefix, "ATDT");
    EXPECT_EQ(m.DialSequence, "");
    EXPECT_EQ(m.DialSuffix, "");
    EXPECT_EQ(m.ModemEscape, "+++");
    EXPECT_EQ(m.ModemAnswer, "ATA");
    EXPECT_EQ(m.ModemHangup, "ATH0");
    const StartupOptions& o = state.shell.options;
    EXPECT_FALSE(o.TermAtStartup);
    EXPECT_FALSE(o.InitAtStartup);
    EXPECT_FALSE(o.DialAtStartup);
    EXPECT_TRUE(o.SaveOnExit);
    EXPECT_EQ(state.unit.PollCommand, "winr 00");
    const GeneralSettings& g = state.shell.general;
    EXPECT_EQ(g.DownloadDirectory, QDir::homePath() + "/Kelvara_Data");
    EXPECT_EQ(g.CauseCode, 16);
    EXPECT_EQ(g.ConnectTime, 60);
    // The default filter number is ten characters long, and the calling number shares it.
    EXPECT_EQ(g.CalledNumber, DefaultFilterNumber);
    EXPECT_EQ(g.CalledNumber.size(), 10);
    EXPECT_EQ(g.CallingNumber, DefaultFilterNumber);
    EXPECT_EQ(g.AutoLoginPassword, "");
    EXPECT_EQ(state.shell.secrets.RelayServerAddress, "");
    EXPECT_EQ(state.shell.secrets.FallbackRemotePassword1, "");
}

// One stored value and what it reads as; bad numbers, out-of-range values and
// negatives under an upper-bound check all fall back to the default.
struct ReadCase {
    // Section and key under which the single value is stored; stored holds its raw text.
    const char* section;
    const char* key;
    const char* stored;
    // Picks the field under test out of the loaded state and turns it into text, so one table
    // covers both numbers and strings.
    std::function<QString(const ProgramState&)> read;
    const char* expected;
};

// Integers and booleans are compared as decimal text.
QString num(int v) { return QString::number(v); }

TEST_F(SettingsFixture, StoredValuesFollowTheReadRules)
{
    auto commPort = [](const ProgramState& s) { return num(s.port.ConnectionType); };
    auto baud = [](const ProgramState& s) { return num(s.port.BaudRateIndex); };
    auto addr = [](const ProgramState& s) { return s.port.RemoteAddr; };
    auto port = [](const ProgramState& s) { return num(s.port.RemotePort); };
    auto poll = [](const ProgramState& s) { return QString::fromLatin1(s.unit.PollCommand); };
    auto cause = [](const ProgramState& s) { return num(s.shell.general.CauseCode); };
    auto callRef = [](const ProgramState& s) { return num(s.shell.general.CallRefValue); };
    auto connectTime = [](const ProgramState& s) { return num(s.shell.general.ConnectTime); };
    auto called = [](const ProgramState& s) { return s.shell.general.CalledNumber; };
    auto calling = [](const ProgramState& s) { return s.shell.general.CallingNumber; };
    auto dir = [](const ProgramState& s) { return s.shell.general.DownloadDirectory; };
    auto decode = [](const ProgramState& s) { return num(s.shell.general.DecodeOption); };
    auto audio = [](const ProgramState& s) { return num(s.shell.general.DownloadAudioOpt); };
    auto saveOnExit = [](const ProgramState& s) { return num(s.shell.options.SaveOnExit); };
    auto term = [](const ProgramState& s) { return num(s.shell.options.TermAtStartup); };
    const QString home = QDir::homePath() + "/Kelvara_Data";

    // Each row checks one rule. CommPort keeps 100 and 16, while 101, negatives, text and 70000
    // read as 0. A plain dotted address reads as the default, but the zero-padded form is kept.
    // ResultCategory 7 reads as 03, A as 02, and empty or unreadable text as 00. CauseCode stops
    // at 127. ConnectTime keeps whole numbers from 0 to 900. Called and calling numbers are cut to
    // 15 characters. TermAtStartup takes -1 as true and yes as false.
    const std::vector<ReadCase> cases = {
        {"Serial Settings", "CommPort", "100", commPort, "100"},
        {"Serial Settings", "CommPort", "101", commPort, "0"},
        {"Serial Settings", "CommPort", "16", commPort, "16"},
        {"Serial Settings", "CommPort", "-3", commPort, "0"},
        {"Serial Settings", "CommPort", "COM1", commPort, "0"},
        {"Serial Settings", "CommPort", "70000", commPort, "0"},
        {"Serial Settings", "CommBaudRate", "0", baud, "1"},
        {"Serial Settings", "CommBaudRate", "4", baud, "1"},
        {"Serial Settings", "CommBaudRate", "3", baud, "3"},
        {"Serial Settings", "RemoteAddr", "10.0.0.1", addr, "192.168.001.001"},
        {"Serial Settings", "RemoteAddr", "010.000.000.001", addr, "010.000.000.001"},
        {"Serial Settings", "RemotePort", "0", port, "3000"},
        {"Serial Settings", "RemotePort", "4001", port, "4001"},
        {"Serial Settings", "RemotePort", "x", port, "3000"},
        {"General", "ResultCategory", "2", poll, "winr 02"},
        {"General", "ResultCategory", "7", poll, "winr 03"},
        {"General", "ResultCategory", "A", poll, "winr 02"},
        {"General", "ResultCategory", "", poll, "winr 00"},
        {"General", "ResultCategory", "zz", poll, "winr 00"},
        {"General", "CauseCode", "128", cause, "16"},
        {"General", "CauseCode", "127", cause, "127"},
        {"General", "CauseCode", "-1", cause, "16"},
        {"General", "CallRefValue", "128", callRef, "0"},
        {"General", "ConnectTime", "0", connectTime, "0"},
        {"General", "ConnectTime", "-1", connectTime, "60"},
        {"General", "ConnectTime", "901", connectTime, "60"},
        {"General", "ConnectTime", "1", connectTime, "1"},
        {"General", "ConnectTime", "900", connectTime, "900"},
        {"General", "ConnectTime", "1.5", connectTime, "60"},
        {"General", "CalledNumber", "12345678901234567890", called, "123456789012345"},
        {"General", "CalledNumber", "", called, "5555550100"},
        {"General", "CallingNumber", "12345678901234567890", calling, "123456789012345"},
        {"General", "DecodeOption", "2", decode, "0"},
        {"General", "DownloadAudioOpt", "1", audio, "1"},
        {"General", "DownloadAudioOpt", "5", audio, "0"},
        {"General", "TermAtStartup", "-1", term, "1"},
        {"General", "TermAtStartup", "yes", term, "0"},
        {"General", "SaveOnExit", "0", saveOnExit, "0"},
    };
    for (const ReadCase& c : cases) {
        // A new store for each row, so only the key under test is set and every other field keeps
        // its default.
        MemorySettingsStore one;
        one.setValue(c.section, c.key, c.stored);
        ProgramState s;
        LoadModemSettings(one, s);
        LoadGeneralSettings(one, s, secrets);
        LoadPortSettings(one, s.port);
        // On failure the message shows the key and the stored text.
        EXPECT_EQ(c.read(s), QString(c.expected)) << c.key << " = \"" << c.stored << "\"";
    }
    // An empty download directory reads as the default.
    MemorySettingsStore one;
    one.setValue("General", "DownloadDirectory", "");
    ProgramState s;
    LoadGeneralSettings(one, s, secrets);
    EXPECT_EQ(dir(s), home);
}

TEST_F(SettingsFixture, SavedSettingsReadBackAtTheNextStart)
{
    loadAll();
    // 100 is the highest connection type the read rules keep, so the edge value must survive a
    // save and a load.
    state.port.ConnectionType = 100;
    state.port.UseServer = "YES";
    state.port.RemoteAddr = "010.001.002.003";
    state.port.RemotePort = 4001;
    state.port.BaudRateIndex = 2;
    // Device slot 1 is read back later through devicePath.
    state.port.SerialDevices[1] = "/dev/ttyUSB0";
    state.shell.modem.DialSequence = "5551234";
    state.shell.modem.ModemInitString = "ATZ";
    state.shell.options.DialAtStartup = true;
    state.shell.general.AutoLoginPassword = "s3cret";
    state.shell.general.CauseCode = 31;
    state.shell.general.CalledNumOpt = 1;
    state.shell.general.DownloadDirectory = "/tmp/kv";
    state.unit.PollCommand = "winr 31"; // mode digit of a live window: only the category is kept
    // Writes into the fixture's store and seals the password with the fixture's key.
    SaveSettings(store, state, secrets);

    // The password is never stored in the clear.
    EXPECT_FALSE(store.value("General", "Password", "").isEmpty());
    EXPECT_FALSE(store.value("General", "Password", "").contains("s3cret"));
    // Of winr 31 only the last digit, the category, is stored, so it reloads as winr 01.
    EXPECT_EQ(store.value("General", "ResultCategory", ""), "1");

    // A fresh state loaded from that store, as at the next start.
    ProgramState next;
    LoadModemSettings(store, next);
    LoadGeneralSettings(store, next, secrets);
    LoadPortSettings(store, next.port);
    EXPECT_EQ(next.port.ConnectionType, 100);
    EXPECT_EQ(next.port.UseServer, "YES");
    EXPECT_EQ(next.port.RemoteAddr, "010.001.002.003");
    EXPECT_EQ(next.port.RemotePort, 4001);
    EXPECT_EQ(next.port.BaudRateIndex, 2);
    EXPECT_EQ(next.port.devicePath(1), "/dev/ttyUSB0");
    EXPECT_EQ(next.shell.modem.DialSequence, "5551234");
    EXPECT_EQ(next.shell.modem.ModemInitString, "ATZ");
    EXPECT_TRUE(next.shell.options.DialAtStartup);
    // The sealed password opens again with the same key file.
    EXPECT_EQ(next.shell.general.AutoLoginPassword, "s3cret");
    EXPECT_EQ(next.shell.general.CauseCode, 31);
    EXPECT_EQ(next.shell.general.CalledNumOpt, 1);
    EXPECT_EQ(next.shell.general.DownloadDirectory, "/tmp/kv");
    EXPECT_EQ(next.unit.PollCommand, "winr 01");
}

TEST_F(SettingsFixture, UntickedSaveOnExitWritesExactlyTheFourOptionKeys)
{
    loadAll();
    state.shell.options.SaveOnExit = false;
    state.shell.options.InitAtStartup = true;
    state.port.ConnectionType = 5;
    state.shell.general.AutoLoginPassword = "pw";
    SaveSettings(store, state, secrets);
    // Only the four startup options reach the store. The port type and password changed above are
    // not written. The list is compared in exactly this order.
    const QStringList keys = store.all().keys();
    EXPECT_EQ(keys, (QStringList{"General/DialAtStartup", "General/InitAtStartup", "General/SaveOnExit",
                                 "General/TermAtStartup"}));
    EXPECT_EQ(store.value("General", "SaveOnExit", ""), "0");
    EXPECT_EQ(store.value("General", "InitAtStartup", ""), "1");

    ProgramState next;
    LoadGeneralSettings(store, next, secrets);
    // Reloading reads the option as off, so the next exit again saves only the options.
    EXPECT_FALSE(next.shell.options.SaveOnExit);
}

TEST_F(SettingsFixture, EmptyPasswordIsStoredEmpty)
{
    loadAll();
    SaveSettings(store, state, secrets);
    // The default x would show if the key were missing, so this proves the key is written, and
    // written empty rather than sealed.
    EXPECT_EQ(store.value("General", "Password", "x"), "");
}

TEST(SecretStoreTest, AnotherUsersKeyOrGarbageReadsAsNothing)
{
    QTemporaryDir dir;
    // Two stores whose key files sit in separate folders that do not exist yet.
    SecretStore mine(dir.path() + "/a/secret.key");
    SecretStore theirs(dir.path() + "/b/secret.key");
    // Sealing with mine creates its key; the sealed text is not empty.
    const QString sealed = mine.protect("pass word");
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_EQ(mine.unprotect(sealed), "pass word");
    // Another user's key cannot open it, and reading creates no key.
    EXPECT_EQ(theirs.unprotect(sealed), "");
    EXPECT_FALSE(QFile::exists(dir.path() + "/b/secret.key"));
    // Garbled, truncated or non-Base64 text reads as nothing.
    QString flipped = sealed;
    // Sets one character to A or B, whichever it is not, so the text always differs from sealed.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    // Four bad inputs: one changed character, only the first 20 characters, text outside Base64,
    // and short but valid Base64.
    for (const QString& bad : {flipped, sealed.left(20), QString("not*base64!"), QString("AAAA")})
        EXPECT_EQ(mine.unprotect(bad), "") << bad.toStdString();
    // The key file belongs to its user alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mine.keyFilePath()).constData(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SecretStoreTest, DamagedKeyFileReadsAsNothing)
{
    QTemporaryDir dir;
    SecretStore store(dir.path() + "/secret.key");
    const QString sealed = store.protect("x");
    QFile f(store.keyFilePath());
    // Appending five bytes leaves the key file the wrong length, and the sealed value no longer
    // opens.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("extra");
    f.close();
    EXPECT_EQ(store.unprotect(sealed), "");
    // A key path that cannot be created protects nothing: nothing in the clear.
    SecretStore nowhere("/proc/no-such-dir/secret.key");
    EXPECT_EQ(nowhere.protect("secret"), "");
}

// A key file that is not a usable key: the user's own damaged one is replaced
// (with word that old values are lost); anything else is left as it is and
// the reason says what to do. Nothing is stored in the clear or as empty.
TEST(SecretStoreTest, UnusableKeyFilesAreExplainedAndOnlyTheUsersOwnReplaced)
{
    QTemporaryDir dir;
    // The first three have the wrong length. The fourth has 32 bytes, the length a fresh key file
    // is checked to have below, but it belongs to another user.
    const struct {
        const char* name;
        QByteArray content;
        bool foreign;
    } damaged[] = {
        {"empty", "", false},
        {"short", "0123456789", false},
        {"long", QByteArray(33, 'k'), false},
        {"foreign", QByteArray(32, 'k'), true},
    };
    for (const auto& c : damaged) {
        if (c.foreign && ::geteuid() != 0)
            continue; // only root can give a file to another user
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.name + ".key";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ::chmod(QFile::encodeName(path).constData(), 0600);
        // Gives the file another owner.
        if (c.foreign) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        SecretStore secrets(path);
        // Sixty-four As cannot open with an unusable key, and the store then reports why.
        EXPECT_EQ(secrets.unprotect("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), "");
        EXPECT_FALSE(secrets.error().isEmpty());

        MemorySettingsStore store;
        // An earlier sealed value shows whether saving writes over it.
        store.setValue("General", "Password", "earlier-sealed-value");
        ProgramState state;
        state.shell.general.AutoLoginPassword = "remember me";
        // SaveSettings returns text for the user that says what happened to the key.
        const QString said = SaveSettings(store, state, secrets);
        if (c.foreign) {
            EXPECT_TRUE(said.contains("belongs to another user")) << said.toStdString();
            EXPECT_EQ(store.value("General", "Password", ""), "earlier-sealed-value") << "never replaced by nothing";
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.content);
            // With a foreign key, entering a protected value also fails, and the reason tells the
            // user to remove the file.
            EXPECT_FALSE(StoreProtectedSetting(store, secrets, "ScramblerKey", "x"));
            EXPECT_TRUE(secrets.error().contains("Remove it")) << secrets.error().toStdString();
        } else {
            EXPECT_TRUE(said.contains("was replaced with a new key")) << said.toStdString();
            EXPECT_TRUE(said.contains("lost")) << said.toStdString();
            // The user's own file is rewritten as a new 32-byte key, and the password saved just
            // now opens with it.
            EXPECT_EQ(QFileInfo(path).size(), 32);
            EXPECT_EQ(secrets.unprotect(store.value("General", "Password", "")), "remember me");
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            // The new key has owner-only permissions.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    // A password that could not be opened at start reads as none: saving
    // keeps what was stored instead of writing none over it.
    {
        // The key works when the password is sealed and is emptied before the next load.
        SecretStore first(dir.path() + "/later-damaged.key");
        MemorySettingsStore store;
        const QString sealed = first.protect("kept");
        store.setValue("General", "Password", sealed);
        QFile f(first.keyFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        ProgramState state;
        LoadGeneralSettings(store, state, first);
        // Loading cannot open the stored value and gives an empty password; saving then returns a
        // notice and leaves the sealed text untouched.
        EXPECT_EQ(state.shell.general.AutoLoginPassword, "");
        EXPECT_TRUE(SaveSettings(store, state, first).contains("kept as it was stored"));
        EXPECT_EQ(store.value("General", "Password", ""), sealed);
    }
    // A symbolic link at the key's name is not followed nor replaced.
    const QString target = dir.path() + "/target";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a key");
    }
    // The key's name is a link to an ordinary file.
    ASSERT_TRUE(QFile::link(target, dir.path() + "/linked.key"));
    SecretStore linked(dir.path() + "/linked.key");
    // Sealing refuses the link: the result is empty, the error names the link, and the link is
    // still there afterwards.
    EXPECT_EQ(linked.protect("x"), "");
    EXPECT_TRUE(linked.error().contains("symbolic link")) << linked.error().toStdString();
    EXPECT_TRUE(QFileInfo(dir.path() + "/linked.key").isSymLink());
}

TEST(SecretMemory, WipingOverwritesOnlyWhatNoOtherValueHolds)
{
    QByteArray alone("pass word");
    // True means the bytes themselves were overwritten; the value is emptied either way.
    EXPECT_TRUE(WipeSecret(alone));
    EXPECT_TRUE(alone.isEmpty());

    QByteArray shared("pass word");
    // other shares the bytes of shared, so overwriting them would change other. False says they
    // were left alone.
    const QByteArray other = shared;
    EXPECT_FALSE(WipeSecret(shared));
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(other, "pass word") << "a value still in use is left whole";

    QString text = QString::fromLatin1("typed secret");
    // A QString is wiped in the same way.
    EXPECT_TRUE(WipeSecret(text));
    EXPECT_TRUE(text.isEmpty());

    // After the call, the soft core-file size limit of this process is 0.
    DisableCoreDumps();
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, rlim_t(0));
}

TEST_F(SettingsFixture, ProtectedSettingsAreReadOpened)
{
    // Values are sealed with the fixture's key before loadAll, which opens them through
    // LoadProtectedSettings.
    store.setValue("General", "RelayServerAddress", secrets.protect("relay.example.test"));
    store.setValue("General", "FallbackRemotePassword1", secrets.protect("fb1"));
    // Text that does not open reads as empty.
    store.setValue("General", "FallbackRemotePassword2", "garbage");
    store.setValue("General", "ScramblerKey", secrets.protect("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    loadAll();
    EXPECT_EQ(state.shell.secrets.RelayServerAddress, "relay.example.test");
    EXPECT_EQ(state.shell.secrets.FallbackRemotePassword1, "fb1");
    EXPECT_EQ(state.shell.secrets.FallbackRemotePassword2, "");
    EXPECT_EQ(state.shell.secrets.ScramblerKey, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Never written back by the program.
    store.setValue("General", "RelayServerAddress", "kept");
    SaveSettings(store, state, secrets);
    EXPECT_EQ(store.value("General", "RelayServerAddress", ""), "kept");
}

TEST_F(SettingsFixture, ProtectedSettingsAreEnteredSealed)
{
    // Accepted for a protected key. The store then holds sealed text, not fb2.
    EXPECT_TRUE(StoreProtectedSetting(store, secrets, "FallbackRemotePassword2", "fb2"));
    // A key outside the protected ones is refused, and nothing is written.
    EXPECT_FALSE(StoreProtectedSetting(store, secrets, "CommPort", "1"));
    EXPECT_FALSE(store.contains("General", "CommPort"));
    EXPECT_NE(store.value("General", "FallbackRemotePassword2", ""), "fb2");
    loadAll();
    EXPECT_EQ(state.shell.secrets.FallbackRemotePassword2, "fb2");
    // A key file path that cannot be created makes storing fail.
    SecretStore nowhere("/proc/no-such-dir/secret.key");
    EXPECT_FALSE(StoreProtectedSetting(store, nowhere, "ScramblerKey", "x"));
}

TEST(SerialDevicesTest, FirstRunNumbersPortsInAStableOrder)
{
    // ttyS names come first and sort by number, so 2 comes before 10. Then come ttyUSB, ttyACM and
    // rfcomm.
    EXPECT_EQ(OrderSerialDevices({"ttyACM0", "ttyUSB1", "ttyS10", "ttyS2", "ttyUSB0", "rfcomm0"}),
              (QStringList{"ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0", "rfcomm0"}));
    PortSettings port;
    // Bare names gain /dev/, and the ordered list fills the slots from 1, so ttyS0 comes before
    // ttyUSB0. True means the map was filled.
    EXPECT_TRUE(PrefillSerialDevices(port, {"ttyUSB0", "/dev/ttyS0"}));
    EXPECT_EQ(port.devicePath(1), "/dev/ttyS0");
    EXPECT_EQ(port.devicePath(2), "/dev/ttyUSB0");
    // A map already stored is left as the user set it.
    EXPECT_FALSE(PrefillSerialDevices(port, {"ttyACM0"}));
    EXPECT_EQ(port.devicePath(1), "/dev/ttyS0");
}

TEST(QSettingsStoreTest, IniFileKeepsSectionsWithBlanks)
{
    QTemporaryDir dir;
    // The file name holds a space, like the section names.
    const QString ini = dir.path() + "/Kelvara II.ini";
    {
        QSettingsStore s(ini);
        s.setValue("Serial Settings", "CommPort", "100");
        s.setValue("Modem Settings", "UseServer", "NO");
        // sync writes the file before its bytes are read. The braces end the store before the file
        // is opened.
        s.sync();
    }
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The section name is stored with its space written as %20.
    EXPECT_TRUE(text.contains("[Serial%20Settings]")) << text.constData();
    QSettingsStore back(ini);
    PortSettings port;
    LoadPortSettings(back, port);
    EXPECT_EQ(port.ConnectionType, 100);
}

TEST(QSettingsStoreTest, HandEditedValuesWithCommasReadWhole)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/Kelvara II.ini";
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written by hand: unquoted commas, an empty field between two commas, and a value in quotes.
    f.write("[Modem%20Settings]\nDialSequence=9,5551234\nInit=AT&F,,E0\nDialPrefix=\"a,b\"\n");
    f.close();
    QSettingsStore s(ini);
    EXPECT_EQ(s.value("Modem Settings", "DialSequence", "?"), "9,5551234");
    EXPECT_EQ(s.value("Modem Settings", "Init", "?"), "AT&F,,E0");
    // The quotes around a,b are not part of the value read.
    EXPECT_EQ(s.value("Modem Settings", "DialPrefix", "?"), "a,b");
    // What the program writes reads back the same.
    s.setValue("Modem Settings", "DialSequence", "1,2");
    EXPECT_EQ(s.value("Modem Settings", "DialSequence", "?"), "1,2");
}

} // namespace
