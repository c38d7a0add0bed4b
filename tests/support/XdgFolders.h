#pragma once
// Points the per-user folders (settings, data, cache, runtime) at a test's
// own folders for its lifetime, and puts the old ones back.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <optional>

namespace kvtest {

class XdgFolders {
public:
    // Settings under `base`/config, data under `base`/data, cache under
    // `base`/cache; no runtime folder when `runtime` is empty.
    XdgFolders(const QString& base, const QString& runtime = QString())
    {
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (qEnvironmentVariableIsSet(Names[i]))
                saved_[i] = qgetenv(Names[i]);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(base + "/cache"));
        set(runtime, base + "/config", base + "/data");
    }
    ~XdgFolders()
    {
        for (std::size_t i = 0; i < Names.size(); ++i) {
            if (saved_[i])
                qputenv(Names[i], *saved_[i]);
            else
                qunsetenv(Names[i]);
        }
    }
    XdgFolders(const XdgFolders&) = delete;
    XdgFolders& operator=(const XdgFolders&) = delete;

    void set(const QString& runtime, const QString& config, const QString& data)
    {
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    }

private:
    static constexpr std::array<const char*, 4> Names{"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                      "XDG_CACHE_HOME"};
    std::array<std::optional<QByteArray>, 4> saved_;
};

} // namespace kvtest
