#pragma once
// Every test program runs in a home of its own: before anything reads them,
// HOME and the XDG folders point into a fresh folder under the temporary
// directory, which goes when the program ends. Child processes (the simulated
// unit, a test program started again) inherit it. So nothing a test does
// reaches the user's settings, secret key, site database, file-dialog
// settings or downloads.
//
// UserFiles notes the program's own files in the user's real folders; a test
// after which they differ has touched them, and one after which the check
// could not see all of them may have (the test main fails both).
//
// Plain C++ and POSIX only: the fuzz targets' replay main uses it too.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kvtest {

inline std::string EnvironmentValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

class TestHome {
public:
    TestHome()
    {
        realHome_ = EnvironmentValue("HOME");
        realConfig_ = orDefault(EnvironmentValue("XDG_CONFIG_HOME"), realHome_ + "/.config");
        realData_ = orDefault(EnvironmentValue("XDG_DATA_HOME"), realHome_ + "/.local/share");
        const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");

        // A test program started by a test makes its home inside its
        // parent's, which removes it with its own: a child ended by a signal
        // never runs its destructor, and would leave its folder behind.
        const std::string parent = EnvironmentValue(ParentRootVariable);
        parentRoot_ = parent;
        std::string folder = (parent.empty() ? orDefault(EnvironmentValue("TMPDIR"), "/tmp") : parent) +
                             "/kelvara-test-XXXXXX";
        if (!::mkdtemp(folder.data())) {
            std::perror("kelvara tests: cannot make a throw-away home");
            std::exit(1);
        }
        root_ = folder;
        ::setenv(ParentRootVariable, root_.c_str(), 1);
        for (const char* sub : {"/home", "/config", "/data", "/cache", "/state", "/runtime"})
            ::mkdir((root_ + sub).c_str(), 0700);

        // A display or sound server of the session stays reachable, though
        // the folders its address is found in move.
        if (EnvironmentValue("XAUTHORITY").empty() && !realHome_.empty() &&
            ::access((realHome_ + "/.Xauthority").c_str(), R_OK) == 0)
            ::setenv("XAUTHORITY", (realHome_ + "/.Xauthority").c_str(), 1);
        const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY");
        if (!wayland.empty() && wayland.front() != '/' && !runtime.empty())
            ::setenv("WAYLAND_DISPLAY", (runtime + "/" + wayland).c_str(), 1);
        struct stat st {};
        if (EnvironmentValue("PULSE_SERVER").empty() && !runtime.empty() &&
            ::stat((runtime + "/pulse/native").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::setenv("PULSE_SERVER", ("unix:" + runtime + "/pulse/native").c_str(), 1);

        ::setenv("HOME", (root_ + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
        current_ = this;
    }

    ~TestHome()
    {
        current_ = nullptr;
        if (parentRoot_.empty())
            ::unsetenv(ParentRootVariable);
        else
            ::setenv(ParentRootVariable, parentRoot_.c_str(), 1);
        // A test may leave a folder it locked: opened up again so that it goes.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(root_, ec);
    }

    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    // The one of this process, while it exists.
    static const TestHome* current() { return current_; }

    const std::string& root() const { return root_; }
    const std::string& realHome() const { return realHome_; }

    // The program's own files and folders in the user's real folders; a
    // folder is looked at with everything below it.
    std::vector<std::string> userFiles() const
    {
        return {realConfig_ + "/Kelvara II", realConfig_ + "/QtProject.conf", realData_ + "/Kelvara II",
                realHome_ + "/Kelvara_Data"};
    }

private:
    static std::string orDefault(const std::string& value, const std::string& fallback)
    {
        return value.empty() ? fallback : value;
    }

    static constexpr const char* ParentRootVariable = "KELVARA_TEST_PARENT_HOME";
    inline static const TestHome* current_ = nullptr;
    std::string root_;
    std::string parentRoot_; // the home of the test program that started this one, if any
    std::string realHome_;
    std::string realConfig_;
    std::string realData_;
};

// What the user's own files of the program look like: each watched path and
// everything below a watched folder, with type, size, inode and times. A
// symbolic link is noted, and followed when it leads to a folder (the program
// writes through it), each folder once. The look is bounded (LookBounds: 64
// levels, 20,000 entries in all; and folders it can read): where it cannot
// look, it cannot vouch for what a test did, and unseen() says so.
struct LookBounds {
    int depth = 64;
    std::size_t entries = 20000;
};

class UserFiles {
public:
    explicit UserFiles(const TestHome& home) : UserFiles(home.userFiles(), LookBounds()) {}
    UserFiles(std::vector<std::string> watched, LookBounds bounds) : watched_(std::move(watched)), bounds_(bounds)
    {
        now_ = look();
    }

    // The changes since the last look, one per line; empty when none.
    std::string changes()
    {
        const std::map<std::string, std::string> then = now_;
        now_ = look();
        std::string text;
        for (const auto& [path, what] : now_) {
            const auto was = then.find(path);
            if (was == then.end())
                text += "made " + path + "\n";
            else if (was->second != what)
                text += "changed " + path + "\n";
        }
        for (const auto& [path, what] : then)
            if (!now_.count(path))
                text += "removed " + path + "\n";
        return text;
    }

    // Where the last look could not see everything, one per line; empty
    // when it saw all.
    const std::string& unseen() const { return unseen_; }

private:
    static bool describe(const std::string& path, std::string& out)
    {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return false;
        out = std::to_string(st.st_mode) + ' ' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_ino) + ' ' +
              std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ' ' +
              std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
        return true;
    }

    std::map<std::string, std::string> look()
    {
        std::map<std::string, std::string> seen;
        unseen_.clear();
        std::size_t entries = 0;
        std::set<std::pair<dev_t, ino_t>> walked;
        struct Folder {
            std::string path;
            int depth;
        };
        std::vector<Folder> todo;
        const auto note = [&](const std::string& path) {
            std::string what;
            if (describe(path, what))
                seen[path] = what;
            else if (errno != ENOENT)
                unseen_ += path + ": " + std::strerror(errno) + "\n";
        };
        for (const std::string& watched : watched_) {
            if (watched.empty() || watched.front() != '/')
                continue;
            note(watched);
            todo.push_back({watched, 0});
        }
        while (!todo.empty()) {
            const Folder folder = todo.back();
            todo.pop_back();
            struct stat st {};
            if (::stat(folder.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                !walked.insert({st.st_dev, st.st_ino}).second)
                continue;
            if (folder.depth >= bounds_.depth) {
                unseen_ += folder.path + ": deeper than " + std::to_string(bounds_.depth) + " levels\n";
                continue;
            }
            DIR* dir = ::opendir(folder.path.c_str());
            if (!dir) {
                if (errno != ENOENT && errno != ENOTDIR)
                    unseen_ += folder.path + ": " + std::strerror(errno) + "\n";
                continue;
            }
            std::vector<std::string> names;
            while (const dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(dir);
            for (const std::string& name : names) {
                if (++entries > bounds_.entries) {
                    unseen_ += "more than " + std::to_string(bounds_.entries) + " entries, from " + folder.path + "\n";
                    return seen;
                }
                const std::string path = folder.path + '/' + name;
                note(path);
                todo.push_back({path, folder.depth + 1});
            }
        }
        return seen;
    }

    std::vector<std::string> watched_;
    LookBounds bounds_;
    std::map<std::string, std::string> now_;
    std::string unseen_;
};

} // namespace kvtest
