#pragma once
// Save as Text, shared by the capture viewer and the content filters: ask
// for a path (the dialog asks before an existing file is replaced), refuse
// the capture files and their recordings, write the report beside the
// target and put it in place only when it was written whole, and say why
// when that failed.

#include "state/ShellState.h"

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;
class QWidget;

namespace kv {

class UiServices;

struct SaveAsTextJob {
    // The chosen path, empty when cancelled. Unset: the save dialog.
    std::function<QString()> choosePath;
    // Where the save dialog starts, and keeps the folder chosen.
    GeneralSettings* settings = nullptr;
    // Runs once the path is taken, before anything is written (the heading).
    std::function<void()> prepare;
    // Busy state on (true) and off (false) around the write.
    std::function<void(bool)> setBusy;
    // Writes the report; returns 0 or an errno value.
    std::function<int(QIODevice&)> write;
    QStringList protectedPaths;
};

// The save dialog: "Save Captured ISDN Data As...", text documents or all
// files, no name proposed and no extension added; it starts in the folder
// Save as Text used last.
QString ChooseReportPath(QWidget* parent, GeneralSettings& settings);

// Returns true when the file was written.
bool SaveAsText(UiServices& ui, QWidget* parent, const SaveAsTextJob& job);

} // namespace kv
