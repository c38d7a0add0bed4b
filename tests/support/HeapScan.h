#pragma once
// Counts the copies of a byte string left in the process's writable anonymous
// memory (the heap and the allocator's other arenas), freed blocks included:
// what a core file or another reader of the memory would find. The needle
// should live on the stack and the caller's own copies be wiped, so that only
// the program's copies count.

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace kvtest {

// Under the address sanitizer the writable anonymous memory is terabytes of
// shadow and reserved allocator space: a scan would not end.
inline bool HeapScanPossible()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

inline int CopiesInMemory(const char* needle, std::size_t length)
{
    // The scan's own buffers are mapped apart and left out.
    constexpr std::size_t Piece = 1 << 20;
    void* buffer = ::mmap(nullptr, Piece + length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* mapsText = ::mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED || mapsText == MAP_FAILED)
        return -1;
    auto* maps = static_cast<char*>(mapsText);
    const int mapsFd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    std::size_t mapsLength = 0;
    for (ssize_t n; mapsFd >= 0 && (n = ::read(mapsFd, maps + mapsLength, (1 << 20) - 1 - mapsLength)) > 0;)
        mapsLength += std::size_t(n);
    if (mapsFd >= 0)
        ::close(mapsFd);
    maps[mapsLength] = '\0';
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    int count = 0;
    auto* bytes = static_cast<char*>(buffer);
    for (char* line = maps; mem >= 0 && *line;) {
        char* end = std::strchr(line, '\n');
        if (end)
            *end = '\0';
        unsigned long from = 0, to = 0;
        char perms[5] = {};
        unsigned long offset = 0, inode = 0;
        char device[16] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %4s %lx %15s %lu %n", &from, &to, perms, &offset, device, &inode, &pathAt) >= 6) {
            const char* path = line + pathAt;
            const bool anonymous = inode == 0 && (*path == '\0' || std::strcmp(path, "[heap]") == 0);
            const bool ours = from == reinterpret_cast<unsigned long>(buffer)
                || from == reinterpret_cast<unsigned long>(mapsText);
            if (perms[0] == 'r' && perms[1] == 'w' && anonymous && !ours) {
                std::size_t carried = 0;
                for (unsigned long at = from; at < to;) {
                    const std::size_t want = std::min<unsigned long>(Piece, to - at);
                    const ssize_t got = ::pread(mem, bytes + carried, want, off_t(at));
                    if (got <= 0)
                        break;
                    const std::size_t have = carried + std::size_t(got);
                    for (const char* p = bytes; have >= length && p <= bytes + have - length;) {
                        const void* hit = ::memmem(p, std::size_t(bytes + have - p), needle, length);
                        if (!hit)
                            break;
                        ++count;
                        p = static_cast<const char*>(hit) + 1;
                    }
                    // Keep the tail, so a copy across two pieces is seen once.
                    carried = std::min(have, length - 1);
                    std::memmove(bytes, bytes + have - carried, carried);
                    at += std::size_t(got);
                }
            }
        }
        if (!end)
            break;
        line = end + 1;
    }
    if (mem >= 0)
        ::close(mem);
    ::munmap(buffer, Piece + length);
    ::munmap(mapsText, 1 << 20);
    return count;
}

} // namespace kvtest
