#pragma once
// The settings store on QSettings: per-user INI file, organisation and
// application "Kelvara II". Its folder is made the user's alone (mode 0700)
// and the file is narrowed to 0600 whenever it is written.

#include "core/PrivateFolders.h"
#include "core/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>

namespace kv {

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
