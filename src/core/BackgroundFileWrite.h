#pragma once
// Writing a file the user chose on a thread of its own: the pieces come one
// by one from a source and go into a ReplacingFile, which replaces its target
// only once the whole file is written and synced. The caller's thread looks at
// the progress and the end from time to time (a timer) and may cancel: the
// source sees it while it makes a piece and may end the piece there, the
// writing stops, the temporary file goes and the target stays as it was. A
// cancel that comes while the file is being synced is seen before the file is
// put in place: it is dropped too.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace kv {

class BackgroundFileWrite {
public:
    // Called on the writing thread only.
    struct Source {
        // Fills the next piece and returns true; false once the file is whole.
        // `stop` turns true on cancel: a long piece may look at it and end
        // early (what it returns then is dropped).
        std::function<bool(QByteArray& piece, const std::atomic<bool>& stop)> next;
        // How far the source has come, 0 to 1000.
        std::function<int()> permille;
        // When set, runs once the whole file is written, before it is synced
        // and put in place (tests hold the writing back there, as on a disk
        // that takes its time to sync).
        std::function<void()> keepingPause;
    };

    BackgroundFileWrite(QString targetPath, Source source);
    // Cancels. A writing that has ended is joined; one still held by its
    // disk (the caller gave up waiting for finished()) is let go: nothing
    // waits for its thread, its temporary file is removed on a thread of its
    // own (RemoveLetGoFile: the caller never waits on the disk), and the
    // cancel keeps it from ever putting the file in place.
    ~BackgroundFileWrite();
    BackgroundFileWrite(const BackgroundFileWrite&) = delete;
    BackgroundFileWrite& operator=(const BackgroundFileWrite&) = delete;

    void start();
    void cancel();
    bool finished() const;
    int permille() const;
    // Once finished: 0 when the file is in place, ECANCELED when it was
    // cancelled, else the errno of the step that failed.
    int result() const;

private:
    struct Work;
    static void run(const std::shared_ptr<Work>& work);

    std::shared_ptr<Work> work_;
    std::thread thread_;
};

} // namespace kv
