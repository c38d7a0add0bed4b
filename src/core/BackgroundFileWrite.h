#pragma once
// Writing a file the user chose on a thread of its own: the pieces come one
// by one from a source and go into a ReplacingFile, which replaces its target
// only once the whole file is written and synced. The caller's thread looks at
// the progress and the end from time to time (a timer) and may cancel: the
// source sees it while it makes a piece and may end the piece there, the
// writing stops, the temporary file goes and the target stays as it was.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace kv {

class BackgroundFileWrite {
public:
    // Both are called on the writing thread only.
    struct Source {
        // Fills the next piece and returns true; false once the file is whole.
        // `stop` turns true on cancel: a long piece may look at it and end
        // early (what it returns then is dropped).
        std::function<bool(QByteArray& piece, const std::atomic<bool>& stop)> next;
        // How far the source has come, 0 to 1000.
        std::function<int()> permille;
    };

    BackgroundFileWrite(QString targetPath, Source source);
    // Cancels and waits for the thread: the caller waits for finished()
    // first, so the wait is for nothing but a thread that has ended.
    ~BackgroundFileWrite();
    BackgroundFileWrite(const BackgroundFileWrite&) = delete;
    BackgroundFileWrite& operator=(const BackgroundFileWrite&) = delete;

    void start();
    void cancel() { cancelled_ = true; cancelled_.notify_all(); }
    bool finished() const { return finished_; }
    int permille() const { return permille_; }
    // Once finished: 0 when the file is in place, ECANCELED when it was
    // cancelled, else the errno of the step that failed.
    int result() const { return result_; }

private:
    void run();

    QString targetPath_;
    Source source_;
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> permille_{0};
    std::atomic<int> result_{0};
};

} // namespace kv
