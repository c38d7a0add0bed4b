#pragma once
// Every test program runs in a home of its own: before anything reads them,
// HOME and the XDG folders point into a fresh folder under the temporary
// directory, which goes when the program ends. Child processes (the simulated
// unit, a test program started again) inherit it. So nothing a test does
// reaches the user's settings, secret key, site database, file-dialog
// settings or downloads.
//
// UserFiles notes the program's own files in the user's real folders; a test
// after which they differ has touched them (the test main fails it).
//
// Plain C++ and POSIX only: the fuzz targets' replay main uses it too.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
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

        std::string folder = orDefault(EnvironmentValue("TMPDIR"), "/tmp") + "/kelvara-test-XXXXXX";
        if (!::mkdtemp(folder.data())) {
            std::perror("kelvara tests: cannot make a throw-away home");
            std::exit(1);
        }
        root_ = folder;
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

    inline static const TestHome* current_ = nullptr;
    std::string root_;
    std::string realHome_;
    std::string realConfig_;
    std::string realData_;
};

// What the user's own files of the program look like: each watched path and
// everything below a watched folder, with type, size, inode and times. A
// folder is followed down to MaxDepth levels and MaxEntries entries in all,
// so a large download folder costs a bounded look; symbolic links are noted,
// never followed.
class UserFiles {
public:
    static constexpr int MaxDepth = 16;
    static constexpr std::size_t MaxEntries = 20000;

    explicit UserFiles(const TestHome& home) : UserFiles(home.userFiles()) {}
    explicit UserFiles(std::vector<std::string> watched) : watched_(std::move(watched)) { now_ = look(); }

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

    std::map<std::string, std::string> look() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> seen;
        std::size_t entries = 0;
        for (const std::string& watched : watched_) {
            std::string what;
            if (watched.empty() || watched.front() != '/' || !describe(watched, what))
                continue;
            seen[watched] = what;
            std::error_code ec;
            if (fs::is_symlink(watched, ec) || !fs::is_directory(watched, ec))
                continue;
            fs::recursive_directory_iterator it(watched, fs::directory_options::skip_permission_denied, ec);
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (++entries > MaxEntries) {
                    seen[watched + "/..."] = "more entries than are looked at";
                    break;
                }
                const std::string path = it->path().string();
                if (describe(path, what))
                    seen[path] = what;
                if (it.depth() + 1 >= MaxDepth)
                    it.disable_recursion_pending();
            }
        }
        return seen;
    }

    std::vector<std::string> watched_;
    std::map<std::string, std::string> now_;
};

} // namespace kvtest
