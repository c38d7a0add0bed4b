#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer into a build folder of its own, then runs the whole suite
# under them. Any report fails the test that caused it.
#
#   tools/sanitize.sh [--build-only] [BUILD_DIR] [-- CTEST_ARGS...]
#
#   BUILD_DIR    the sanitizer build folder (default: build-sanitize)
#   --build-only configure and build, run nothing
#   CTEST_ARGS   passed to ctest, e.g. -- -R 'LiveReplies'
#
# The compiler is g++ unless CXX names another (clang++ works as well).
# KELVARA_SANITIZE_JOBS sets the build's parallel jobs (default 4).
# Reports of third-party libraries' own doings are suppressed by library:
# leaks (libpulse, libdbus and the like) by tools/sanitizer/lsan.supp, checks
# tripped inside a library's own calls (libxkbcommon-x11's strndup under
# strict_string_checks) by tools/sanitizer/asan.supp. The program's own code
# has no suppression and the options stay strict for it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

build_only=0
build_dir=build-sanitize
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --) shift; ctest_args=("$@"); break ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "usage: $0 [--build-only] [BUILD_DIR] [-- CTEST_ARGS...]" >&2; exit 2 ;;
    *) build_dir="$1" ;;
  esac
  shift
done

bash .ci/install-deps

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# -O1 with line tables: reports point at source lines, and the build is
# noticeably quicker than at -O2.
cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER="${CXX:-g++}" \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKELVARA_BUILD_BENCH=OFF -DKELVARA_FUZZ=OFF -DKELVARA_TEST_TIMEOUT=1800 >/dev/null
cmake --build "$build_dir" --parallel "${KELVARA_SANITIZE_JOBS:-4}"
[ "$build_only" = 1 ] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$root/tools/sanitizer/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The same private audio output as the normal test run.
if command -v pulseaudio >/dev/null; then
  audio_dir="$(mktemp -d)"
  # The suite runs from the build folder: the stop names the script from the root.
  trap '"$root/tools/audio-sink.sh" stop "$audio_dir" || true; rm -rf "$audio_dir"' EXIT
  if server="$("$root/tools/audio-sink.sh" start "$audio_dir")"; then
    export PULSE_SERVER="$server"
  fi
fi

# Sanitized tests run a few times slower: their time-out (set above, for
# ctest and for the tests' own waits) is wider than usual.
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "${ctest_args[@]}"
