#pragma once
// The program's file dialogs, set up one way: the file types come as
// Windows writes them ("caption|patterns|caption|patterns"), each caption is
// shown exactly as given, and "*.*" lists every file, names without a dot
// too. A type's patterns match names in their letter case, as the program
// takes names (Qt's own dialog; a desktop's native dialog may match its own
// way). A dialog of a kind starts in the folder that kind used last
// (FileDialogFolders.h). While shown, a dialog is registered with the
// program's modal windows under its control name: the link-loss clean-up and
// the program's ending close it with done(0), and its caller goes on as after
// Cancel. Qt's dialog names its files' types and icons from their names and
// the file system's facts alone, reading no file; an open dialog's Open
// button takes a name that exists but that the type chosen hides, as Enter
// does. A question the dialog asks of its own (a file to be replaced, a file
// not found) gives the dialog the activation back as it closes.

#include "core/FileDialogFolders.h"

#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

namespace kv {

class ModalWindows;

struct FileDialogRequest {
    // The dialog's control name (a WindowName constant), under which it is
    // registered while shown.
    QString objectName;
    QString title;
    // "caption|patterns|caption|patterns"; patterns are separated by ";" or
    // blanks. A trailing "|" is allowed.
    QString filter;
    // The folder to start in, or a file in it whose name is proposed.
    QString startPath;
    // A save dialog (any name; it asks before an existing file is replaced),
    // else an open dialog of existing files.
    bool save = false;
    bool several = false; // an open dialog that takes several files
    bool folder = false;  // chooses an existing folder (no types)
    // The caption of the type selected at first (the first type when empty
    // or unknown); after the dialog, the caption of the type chosen.
    QString selectedType;
    // For a save dialog: the suffix added to a name typed without one under
    // the type of that caption ("" for none). Unset: none.
    std::function<QString(const QString& caption)> defaultSuffix;
};

// The types of a Windows-style filter as Qt's name filters ("caption
// (patterns)"), "*.*" turned into "*".
QStringList FileDialogNameFilters(const QString& filter);

// Sets the dialog up for the request (title, mode, types, start folder).
void SetUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

// Shows the dialog modally, registered in `modal` (the program's modal
// windows) while shown; the chosen paths, none when it was cancelled or
// closed by the program.
QStringList RunFileDialog(QWidget* parent, ModalWindows* modal, FileDialogRequest& request);

// The same for a dialog of a kind: it starts in that kind's folder (with
// `name` proposed, when given). A file chosen to open makes its folder the
// one that kind uses next; a save dialog's caller remembers the folder
// (RememberFileDialogFolder) once the file was written there.
QStringList RunFileDialog(QWidget* parent, ModalWindows* modal, GeneralSettings& settings, FileDialogKind kind,
                          FileDialogRequest& request, const QString& name = QString());

} // namespace kv
