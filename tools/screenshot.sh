#!/usr/bin/env bash
# Takes a picture of the main window linked to the simulated unit: runs the
# end-to-end start-up test in a real X window under Xvfb and saves the window.
#   tools/screenshot.sh [output.png]     (default: screenshots/main-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshots/main-window.png}")"
BUILD_DIR="${KELVARA_BUILD_DIR:-build}"
if [ ! -x "$BUILD_DIR/tests/test_core" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" --target test_core --parallel "$(nproc)"
fi
mkdir -p "$(dirname "$out")"
run=(env QT_QPA_PLATFORM=xcb KELVARA_SCREENSHOT="$out"
     "$BUILD_DIR/tests/test_core" --gtest_filter='EndToEnd.TcpLinksUpPollsAndSwitchesUnits')
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24" "${run[@]}"
else
  echo "xvfb-run not found: taking the picture offscreen" >&2
  env QT_QPA_PLATFORM=offscreen KELVARA_SCREENSHOT="$out" \
    "$BUILD_DIR/tests/test_core" --gtest_filter='EndToEnd.TcpLinksUpPollsAndSwitchesUnits'
fi
echo "$out"
