#pragma once
// The settings store on QSettings: per-user INI file, organisation and
// application "Kelvara II". Its folder is made the user's alone (mode 0700)
// and the file is narrowed to 0600 whenever it is written.

#include "core/PrivateFolders.h"
#include "core/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>

namespace kv {

// Changes, for the whole process and for good, where every QSettings in the
// native format keeps its file: from the call on, their per-user and
// system places are under a device, where no file is ever found or made
// (a read finds nothing, a write is refused before any file is touched).
// Called at the program's start. What it is for: Qt's file dialogs keep
// their own settings (the folders visited, sidebar and view) in the native
// format, in "QtProject.conf" of the user's settings folder, read as a dialog
// opens and rewritten with a sync as it closes, on the thread that shows it,
// so a stalled disk would hold the program there; the program remembers its
// folders itself, and that file, which other programs share, is neither made
// nor changed. The program's own settings are in the INI format, whose places
// stay as they are; nothing of the program may use the native format.
inline void KeepProcessNativeSettingsOffDisk()
{
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral("/dev/null"));
}

class QSettingsStore : public SettingsStore {
public:
    QSettingsStore() : settings_(QSettings::IniFormat, QSettings::UserScope, "Kelvara II", "Kelvara II")
    {
        MakePrivateFolder(QFileInfo(settings_.fileName()).absolutePath(), true);
    }
    explicit QSettingsStore(const QString& iniPath) : settings_(iniPath, QSettings::IniFormat)
    {
        MakePrivateFolder(QFileInfo(iniPath).absolutePath(), false);
    }

    QString value(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        // A hand-edited value holding commas ("9,5551234") reads as a list
        // in the INI format: it is the whole value, joined again.
        const QVariant v = settings_.value(section + '/' + key, defaultValue);
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(',');
        return v.toString();
    }
    void setValue(const QString& section, const QString& key, const QString& value) override
    {
        settings_.setValue(section + '/' + key, value);
    }
    bool contains(const QString& section, const QString& key) const override
    {
        return settings_.contains(section + '/' + key);
    }
    void sync()
    {
        settings_.sync();
        MakePrivateFile(settings_.fileName());
    }
    QString fileName() const { return settings_.fileName(); }

private:
    mutable QSettings settings_;
};

} // namespace kv
