#pragma once
// One running copy of the program per set of settings and data: a lock file
// held for the life of the program in each folder it protects (the settings
// folder and the data folder, both the user's alone), so that a second copy
// that would use the same settings or the same data is refused whatever else
// of its environment differs. A lock left by a program that died is taken
// over.

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kv {

class SingleInstance {
public:
    // The locks at defaultLockFilePaths().
    SingleInstance();
    explicit SingleInstance(QStringList lockFilePaths);

    // True when this is the only running copy; every lock is then held.
    // False as well when a lock's folder cannot be had (see error()); then
    // no lock is held.
    bool acquire();
    bool held() const { return held_; }
    const QStringList& lockFilePaths() const { return paths_; }
    // Why acquire() failed other than for a running copy; empty otherwise.
    const QString& error() const { return error_; }

    // "Kelvara II.lock" in the program's settings folder and in its data
    // folder.
    static QStringList defaultLockFilePaths();

private:
    void release();

    QStringList paths_;
    QString error_;
    std::vector<std::unique_ptr<QLockFile>> locks_;
    bool held_ = false;
};

} // namespace kv
