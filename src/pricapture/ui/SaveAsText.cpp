#include "pricapture/ui/SaveAsText.h"

#include "core/UiServices.h"
#include "core/ui/FileDialogs.h"
#include "pricapture/PriReportFile.h"

namespace kv {

QString ChooseReportPath(QWidget* parent, GeneralSettings& settings)
{
    FileDialogRequest request;
    request.objectName = QStringLiteral("CommonDialog_SaveAs");
    request.title = QStringLiteral("Save Captured ISDN Data As...");
    request.filter = QStringLiteral("Text Documents (*.txt)|*.txt|All Files|*.*");
    request.save = true;
    const QStringList chosen = RunFileDialog(parent, settings, FileDialogKind::SaveAsText, request);
    return chosen.isEmpty() ? QString() : chosen.first();
}

bool SaveAsText(UiServices& ui, QWidget* parent, const SaveAsTextJob& job)
{
    GeneralSettings fallback;
    const QString path = job.choosePath ? job.choosePath()
                                        : ChooseReportPath(parent, job.settings ? *job.settings : fallback);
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
