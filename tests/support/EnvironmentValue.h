#pragma once
// Sets an environment variable for its lifetime, then puts the old value (or
// its absence) back.

#include <QByteArray>
#include <optional>

namespace kvtest {

class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

} // namespace kvtest
