// The whole road of a multi-channel signaling capture over TCP: the capture
// started and stopped in the Capture Signaling window against the simulated
// unit, its file downloaded through Remote Data, opened with File > Open in
// the captured-signaling viewer; the downloaded bytes are the unit's and the
// rows are the records the unit captured, at the time of day of the capture
// start the download gave the file.

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "livetests/ui/CaptSig.h"
#include "livetests/ui/OpenCaptSig.h"
#include "remotefiles/ui/FileDownloadForm.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "sim/SimFlash.h"
#include "sim/SimSignalingCapture.h"
#include "support/AnsweringUi.h"
#include "support/FileContents.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A row as the viewer should show it: the time of day on the 12-hour clock
// with milliseconds, seven blanks, the network ABCD bits, seven blanks, the
// site bits.
QString expectedRow(const QDateTime& start, const kv::sigtestgen::Event& e, int channel)
{
    const QTime t = start.addMSecs(e.time).time();
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    auto bits = [](int nibble) { return QString::number(nibble, 2).rightJustified(4, u'0'); };
    return QString::asprintf("%02d:%02d:%02d.%03d", hour, t.minute(), t.second(), t.msec()) + QString(7, ' ')
        + bits(e.network[channel - 1]) + QString(7, ' ') + bits(e.site[channel - 1]);
}

QDateTime fatMoment(std::uint16_t date, std::uint16_t time)
{
    return QDateTime(QDate(1980 + (date >> 9), (date >> 5) & 0xF, date & 0x1F),
                     QTime(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2));
}

struct CaptSigWholePath : ::testing::Test {
    kvtest::SimProgramWith<kvtest::AnsweringUi> program;
    QString downloads;

    void TearDown() override { program.closeProgram(); }
    template <class F>
    auto onUnit(F f)
    {
        return program.host.withChain([&](kvsim::SimChain& c) { return f(*kvsim::unitSignalingCapture(c.unit(0))); });
    }
    std::string log() { return program.host.commandLog().join(",").toStdString(); }
};

TEST_F(CaptSigWholePath, CaptureDownloadAndViewOverTcp)
{
    program.installUnits();
    ASSERT_TRUE(program.pointAtSim(false));
    downloads = program.dir.path() + "/downloads";
    ASSERT_TRUE(QDir().mkpath(downloads));
    program.store.setValue("General", "DownloadDirectory", downloads);
    program.build();
    Application& app = *program.app;
    program.ui.mailboxes = &app.mailboxes;
    ASSERT_TRUE(app.start());
    app.state.timeouts.TimerIntervalMs = 50;
    app.frontpanel()->startTimer1();
    ASSERT_TRUE(program.linkUp());
    app.state.access.ReadOnlyAccess = false;
    app.state.logon.OldFirmware = false;

    // The capture: site channel 9 added to the unit's selection.
    bool captured = false;
    app.execDialog = [&](QDialog& d) {
        if (d.objectName() != "CaptSig")
            return int(QDialog::Rejected);
        auto& w = static_cast<CaptSig&>(d);
        d.show();
        auto usable = [&](const QString& caption) {
            return kvtest::WaitUntil([&] { return w.butClose->isEnabled() && w.butCapture->text() == caption; });
        };
        if (usable("Capture")) {
            w.chkSChE[9]->setChecked(true);
            QTest::mouseClick(w.butCapture, Qt::LeftButton);
            if (usable("Stop")
                && kvtest::WaitUntil([&] { return w.lblEvents->text().remove(',').toInt() >= 14; })) {
                QTest::mouseClick(w.butCapture, Qt::LeftButton);
                captured = usable("Capture");
            }
        }
        w.done(0);
        return 0;
    };
    app.mainWindow()->applicationEntry("MCaptSig");
    ASSERT_TRUE(captured) << log();
    // References, not a structured binding: lambdas below use them, and clang
    // before 16 lets no lambda capture a binding.
    const auto capture = onUnit([](kvsim::SimSignalingCaptureModel& m) {
        return std::make_tuple(QString::fromLatin1(m.lastFileName), m.records, m.startDate, m.startTime);
    });
    const QString& name = std::get<0>(capture);
    const auto& records = std::get<1>(capture);
    const auto& startDate = std::get<2>(capture);
    const auto& startTime = std::get<3>(capture);
    ASSERT_FALSE(name.isEmpty());
    ASSERT_GE(records.size(), 14);
    const QByteArray held = onUnit([&](kvsim::SimSignalingCaptureModel& m) {
        const kvsim::SimFlashFile* f = m.drive.lock()->file(name.toLatin1());
        return f ? f->content : QByteArray();
    });
    EXPECT_EQ(held, kv::sigtestgen::File("KELVARA SITE 1", " ESF", records));

    // The download through Remote Data.
    app.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
    // Capture files are listed with the result files.
    app.state.shell.general.DownloadResultsOpt = 1;
    bool clicked = false, listed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        RemoteDirForm* f = kvtest::shownWindow<RemoteDirForm>();
        if (clicked || !f || !f->butDownload->isEnabled() || !f->lblFileCount->text().endsWith("Data Files"))
            return;
        clicked = true;
        for (int row = 0; row < f->lstFiles->count(); ++row)
            if (f->lstFiles->item(row)->text().left(12).trimmed() == name) {
                f->lstFiles->item(row)->setSelected(true);
                listed = true;
            }
        if (listed)
            QTest::mouseClick(f->butDownload, Qt::LeftButton);
        else
            f->reject();
    });
    poll.start(5);
    QTimer::singleShot(0, qApp, [&] { app.mainWindow()->remoteDataEntry(); });
    ASSERT_TRUE(kvtest::WaitUntil([&] { return clicked; })) << log();
    ASSERT_TRUE(listed) << name.toStdString() << " not listed";
    const QString path = downloads + "/" + name;
    ASSERT_TRUE(kvtest::WaitUntil(
        [&] {
            return !kvtest::shownWindow<RemoteDirForm>() && !kvtest::shownWindow<FileDownloadForm>()
                && QFileInfo::exists(path);
        }))
        << program.ui.alerts.join("|").toStdString();
    poll.stop();
    EXPECT_EQ(kvtest::readFile(path), held);
    const QDateTime start = fatMoment(startDate, startTime);
    EXPECT_EQ(QFileInfo(path).lastModified(), start);

    // File > Open: the viewer's rows are the unit's records.
    bool viewed = false;
    app.execDialog = [&](QDialog& d) {
        if (d.objectName() != "OpenCaptSig")
            return int(QDialog::Rejected);
        auto& v = static_cast<OpenCaptSig&>(d);
        d.show();
        if (!kvtest::WaitUntil([&] { return v.lstRslt->count() == 10; }))
            return 0;
        viewed = true;
        EXPECT_EQ(v.lblSiteName->text(), "KELVARA SITE 1");
        for (int channel : {1, 9}) {
            SCOPED_TRACE(channel);
            v.cbxChNum->setCurrentIndex(channel - 1);
            for (int row = 0; row < 10; ++row)
                EXPECT_EQ(v.lstRslt->item(row)->text(), expectedRow(start, records[row], channel)) << row;
            // The last page ends with the last record.
            v.VScroll1->setValue(v.VScroll1->maximum());
            EXPECT_EQ(v.lstRslt->item(9)->text(), expectedRow(start, records.last(), channel));
            v.VScroll1->setValue(0);
        }
        d.done(0);
        return 0;
    };
    app.state.shell.OpenFileNames = path;
    app.showWindow("OpenCaptSig");
    EXPECT_TRUE(viewed);
    EXPECT_TRUE(program.ui.platformMessages.isEmpty()) << program.ui.platformMessages.join("|").toStdString();
}

} // namespace
