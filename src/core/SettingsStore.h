#pragma once
// The per-user settings store: sections of text keys. The program keeps it in
// a per-user INI file; tests use the in-memory store.

#include <QMap>
#include <QString>

namespace kv {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual QString value(const QString& section, const QString& key, const QString& defaultValue) const = 0;
    virtual void setValue(const QString& section, const QString& key, const QString& value) = 0;
    virtual bool contains(const QString& section, const QString& key) const = 0;
};

class MemorySettingsStore : public SettingsStore {
public:
    QString value(const QString& section, const QString& key, const QString& defaultValue) const override
    {
        return values_.value(section + '/' + key, defaultValue);
    }
    void setValue(const QString& section, const QString& key, const QString& value) override
    {
        values_[section + '/' + key] = value;
    }
    bool contains(const QString& section, const QString& key) const override
    {
        return values_.contains(section + '/' + key);
    }
    const QMap<QString, QString>& all() const { return values_; }

private:
    QMap<QString, QString> values_;
};

} // namespace kv
