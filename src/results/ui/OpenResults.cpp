/*
 * Reads a saved-results file once, just after the window first appears, and fills in the site name
 * and the time it was saved. Both buttons stay disabled until that read succeeds. If the read
 * fails, a message is shown and the window closes. OK writes the chosen view as a numbered text
 * report into the folder given by reportDir and asks the UI services to show it; each report
 * written is added to reports.
 */
#include "results/ui/OpenResults.h"
#include "core/WindowNames.h"

#include "core/ReplacingFile.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "state/ProgramState.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <cerrno>

namespace kv {

OpenResults::OpenResults(ProgramState& state, UiServices& ui, const QString& path, std::function<QString()> reportDir,
                         QWidget* owner)
    : QDialog(owner, fixedDialogFlags(true)), state_(state), ui_(ui), path_(path), reportDir_(std::move(reportDir))
{
    setObjectName(WindowName::OpenResults);
    setWindowTitle("View Saved Results");
    setModal(true);
    setFixedSizeTwips(this, 4890, 2760);
    const QFont bold = dialogFont(8.25, true);
    setFont(bold);
    auto label = [&](const char* name, const QString& text, double left, double top, double width, bool right,
                     const QColor& colour) {
        QLabel* l = makeLabel(this, name, text, bold, colour, false);
        l->setTextFormat(Qt::PlainText);
        if (right)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setGeometryTwips(l, left, top, width, 285);
        return l;
    };
    // The geometry given here is replaced by the setGeometryTwips call on the next line.
    lblSite = label("lblSite", "Site:", 0, 276, 692 + 600, true, Colours::Black);
    setGeometryTwips(lblSite, 92, 276, 1320, 285);
    lblSiteName = label("lblSiteName", QString(), 1488, 276, 3300, false, Colours::DarkBlue);
    lblSaved = label("lblSaved", "Saved:", 92, 612, 1320, true, Colours::Black);
    lblDateTime = label("lblDateTime", QString(), 1488, 612, 3300, false, Colours::DarkBlue);
    lblResult = label("lblResult", "Result:", 92, 1440, 1320, true, Colours::Black);
    // The combo's order follows SavedResultsText::Views, so index i is view i + 1.
    cbxViewType = makeControl<QComboBox>(this, "cbxViewType", {1488, 1390, 2460, 315});
    cbxViewType->addItems(SavedResultsText::Views);
    cbxViewType->setCurrentIndex(0);
    butOK = makeButton(this, "butOK", "OK");
    setGeometryTwips(butOK, 638, 2172, 1230, 425);
    butClose = makeButton(this, "butClose", "Close");
    setGeometryTwips(butClose, 3120, 2172, 1230, 425);
    butOK->setEnabled(false);
    butClose->setEnabled(false);
    connect(butOK, &QPushButton::clicked, this, [this] { writeReport(); });
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });
    if (owner)
        PlaceDialog(this, owner);
}

// The read is queued with a zero-delay timer rather than run here, so a failing file can close the
// window after it has appeared.
void OpenResults::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read once, after the window is on screen; a return from another
    // program shows it again without reading.
    if (!read_)
        QTimer::singleShot(0, this, [this] { readFile(); });
}

bool OpenResults::readFile()
{
    // read_ is set before the file is read, so a failed read is never tried again; later calls
    // return the first outcome.
    if (read_)
        return bool(file_);
    read_ = true;
    file_ = ReadSavedResultsFile(path_);
    if (!file_) {
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QStringLiteral("Kelvara II"), SavedResultsCorruptText(path_));
        // Closing here also stops the buttons from being enabled on a file that could not be read.
        done(0);
        return false;
    }
    lblSiteName->setText(file_->siteName);
    // The saved time uses the system locale's short format.
    lblDateTime->setText(QLocale::system().toString(file_->saved, QLocale::ShortFormat));
    butOK->setEnabled(true);
    butClose->setEnabled(true);
    return true;
}

void OpenResults::writeReport()
{
    // OK is only enabled after a successful read, but this guard also covers a direct call.
    if (!file_)
        return;
    // The combo is 0-based and view codes are 1-based: index 1 gives view 2, "Current Hour". That
    // view also becomes the current report type.
    const int view = cbxViewType->currentIndex() + 1;
    state_.commands.print.CurrentReportType = view;
    const QString dir = reportDir_ ? reportDir_() : QString();
    // Reports are numbered by how many were written before. The first Current Hour report is
    // "Current Hour 1.txt"; if a Running Total follows, it is "Running Total 2.txt".
    const QString path = QDir(dir).filePath(QStringLiteral("%1 %2.txt").arg(SavedResultsText::Views[view - 1]).arg(reports.size() + 1));
    const QByteArray text = SavedResultsReport(*file_, view, QDateTime::currentDateTime()).toUtf8();
    ReplacingFile out(ReplaceRule::ChosenFile);
    QString why;
    // With no folder, the error is the platform's "no such file" text, and no file is attempted.
    if (dir.isEmpty())
        why = qt_error_string(ENOENT);
    else if (!out.begin(path) || !out.write(text) || !out.commit())
        why = out.errorText();
    if (!why.isEmpty()) {
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                QStringLiteral("The report could not be written to ") + path + QStringLiteral(": ") +
                                    why);
        return;
    }
    // A path is recorded only once its file was committed, even if the viewer then fails to open
    // it.
    reports << path;
    if (!ui_.ShowTextFile(path))
        ui_.ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                QStringLiteral("The report ") + path + QStringLiteral(" could not be shown."));
}

} // namespace kv
