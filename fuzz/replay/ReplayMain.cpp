// The plain (non-libFuzzer) main of every fuzz target: it feeds each file
// named on the command line, and each regular file of each directory named
// there (in name order), to LLVMFuzzerTestOneInput once, as libFuzzer would
// replay a corpus. A crash or an abort of the target ends the program as it
// would end the fuzzer; an unreadable or missing input, or no input at all,
// is a failure too, so that a moved corpus is not taken for a passing one.
// Like every test program it runs in a throw-away home.

#include "support/TestHome.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// Inputs stay small; a file past this is a mistake in the corpus, not a seed.
constexpr std::uintmax_t MaxInputBytes = 1 << 20;

// The whole file in a buffer of exactly its size, so that a sanitized build
// sees a read past the input's end.
bool readInput(const std::filesystem::path& path, std::unique_ptr<std::uint8_t[]>& bytes, std::size_t& size)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "replay: %s is not a regular file\n", path.c_str());
        return false;
    }
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec || length > MaxInputBytes) {
        std::fprintf(stderr, "replay: %s is unreadable or too large\n", path.c_str());
        return false;
    }
    size = std::size_t(length);
    bytes.reset(new std::uint8_t[size]);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.get()), std::streamsize(size)) || in.peek() != EOF) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const kvtest::TestHome home;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        if (!arg.empty() && arg.native().front() == '-')
            continue; // a libFuzzer flag such as -runs=0: nothing to replay
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            if (ec) {
                std::fprintf(stderr, "replay: cannot list %s\n", arg.c_str());
                return 1;
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
        return 1;
    }
    for (const auto& path : inputs) {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
        if (!readInput(path, bytes, size))
            return 1;
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), size);
        LLVMFuzzerTestOneInput(bytes.get(), size);
    }
    std::fprintf(stderr, "replay: %zu inputs replayed\n", inputs.size());
    return 0;
}
