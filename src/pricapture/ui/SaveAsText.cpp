#include "pricapture/ui/SaveAsText.h"

#include "core/UiServices.h"
#include "pricapture/PriReportFile.h"

#include <QFileDialog>

namespace kv {

QString ChooseReportPath(QWidget* parent)
{
    QFileDialog dialog(parent, "Save Captured ISDN Data As...");
    dialog.setObjectName("CommonDialog_SaveAs");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"Text Documents (*.txt)", "All Files (*)"});
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool SaveAsText(UiServices& ui, QWidget* parent, const SaveAsTextJob& job)
{
    const QString path = job.choosePath ? job.choosePath() : ChooseReportPath(parent);
    if (path.isEmpty())
        return false;
    if (job.prepare)
        job.prepare();
    if (pri::IsProtectedPath(path, job.protectedPaths)) {
        ui.ShowPlatformMessage(MessageIcon::Exclamation, pri::SystemWarningTitle, pri::ProtectedPathText(path));
        return false;
    }
    if (job.setBusy)
        job.setBusy(true);
    const int code = pri::SaveReportFile(path, job.write);
    if (job.setBusy)
        job.setBusy(false);
    if (code != 0) {
        ui.ShowPlatformMessage(MessageIcon::Exclamation, pri::SystemWarningTitle, pri::FileWriteErrorText(code, path));
        return false;
    }
    return true;
}

} // namespace kv
