#!/usr/bin/env bash
# Kelvara Desktop: install what is needed, build, then start the program or run the tests.
#   ./run.sh           install, build and start the program
#   ./run.sh --test    install, build and run every test
#   ./run.sh --demo    install, build and start the program against a simulated unit
#                      on 127.0.0.1, with a throw-away settings location
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
usage: ./run.sh [--test|--demo]
  (none)   install what is needed, build and start the program
  --test   install what is needed, build and run every test
  --demo   install what is needed, build and start the program against a
           simulated unit on 127.0.0.1, with a throw-away settings location
EOF
}

# The arguments first: nothing is installed or built for a mistyped one.
if [ $# -gt 1 ]; then
  echo "run.sh: one option at most" >&2; usage >&2; exit 2
fi
mode=run
if [ $# -eq 1 ]; then
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --test|--demo) mode="$1" ;;
    *) echo "run.sh: unknown option: \"$1\"" >&2; usage >&2; exit 2 ;;
  esac
fi

# The program draws its windows on a desktop session (X11 or Wayland), or on
# a platform asked for by name through QT_QPA_PLATFORM (offscreen, vnc...).
# Without either it could not start: say so before minutes of building.
needs_display=yes
IFS=';' read -r -a platforms <<< "${QT_QPA_PLATFORM:-}"
for platform in "${platforms[@]}"; do
  case "${platform%%:*}" in
    ''|xcb|wayland*) ;;
    *) needs_display=no ;;
  esac
done
if [ "$mode" != --test ] && [ "$needs_display" = yes ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: the program needs a desktop session, and none was found (DISPLAY and WAYLAND_DISPLAY are not set)." >&2
  echo "run.sh: start it from an X11 or Wayland session; --test needs none." >&2
  exit 1
fi

case "$mode" in
  --test) bash .ci/install-deps --test ;;
  *) bash .ci/install-deps ;;
esac

BUILD_DIR="${KELVARA_BUILD_DIR:-build}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# KELVARA_WERROR=ON (as CI sets it) makes every compiler warning an error.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${KELVARA_WERROR:+-DKELVARA_WERROR="$KELVARA_WERROR"} >/dev/null
# Only what is started is built: the program, and for the demo the simulated
# unit; the tests and benchmarks are built by --test alone.
case "$mode" in
  --test) targets=() ;;
  --demo) targets=(--target kelvara kelvara-sim) ;;
  *) targets=(--target kelvara) ;;
esac
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"

case "$mode" in
  --test)
    # A PulseAudio null sink gives the audio tests a real output; without
    # pulseaudio they skip what needs one.
    if command -v pulseaudio >/dev/null; then
      audio_dir="$(mktemp -d)"
      trap 'tools/audio-sink.sh stop "$audio_dir" || true; rm -rf "$audio_dir"' EXIT
      if server="$(tools/audio-sink.sh start "$audio_dir")"; then
        export PULSE_SERVER="$server"
      fi
    fi
    (cd "$BUILD_DIR" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
    ;;
  --demo)
    demo_home="$(mktemp -d)"
    sim_pid="" program_pid=""
    # The throw-away folder goes only once the program has ended: ending in
    # order, it still writes its settings there.
    end_demo() {
      if [ -n "$program_pid" ]; then
        while kill -0 "$program_pid" 2>/dev/null; do wait "$program_pid" 2>/dev/null || true; done
      fi
      if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
      fi
      rm -rf "$demo_home"
    }
    trap end_demo EXIT
    # A closed terminal or a session's end goes on to the program, which ends
    # in order; Ctrl+C too (a program started in the background by a script
    # ignores SIGINT, so it is told by SIGTERM).
    pass_on() {
      if [ -z "$program_pid" ]; then exit "$2"; fi
      kill -"$1" "$program_pid" 2>/dev/null || true
    }
    trap 'pass_on HUP 129' HUP
    trap 'pass_on TERM 143' TERM INT
    # The display and the sound server stay reachable where the session has
    # them, though the home and runtime folders move into the throw-away one.
    if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
      export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    fi
    if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
      export XAUTHORITY="$HOME/.Xauthority"
    fi
    if [ -z "${PULSE_SERVER:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
      export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    fi
    # Everything the demo writes (settings, secrets, downloads, saved texts
    # and the run's temporary folder) stays in the throw-away folder, which
    # goes when the program ends.
    mkdir -p "$demo_home/home" "$demo_home/tmp"
    export HOME="$demo_home/home" XDG_CONFIG_HOME="$demo_home/config" XDG_DATA_HOME="$demo_home/data" \
      XDG_CACHE_HOME="$demo_home/cache" XDG_RUNTIME_DIR="$demo_home" TMPDIR="$demo_home/tmp"
    # The simulated units write the program's settings for themselves (a direct
    # TCP/IP link, the scrambler key of their records).
    "$BUILD_DIR/tests/kelvara-sim" --demo --tcp 0 --port-file "$demo_home/port" --units 3 &
    sim_pid=$!
    for _ in $(seq 50); do [ -s "$demo_home/port" ] && break; sleep 0.1; done
    "$BUILD_DIR/src/kelvara" &
    program_pid=$!
    # A signal's trap ends a wait early: wait again until the program has ended.
    status=0
    while :; do
      status=0
      wait "$program_pid" || status=$?
      kill -0 "$program_pid" 2>/dev/null || break
    done
    exit "$status"
    ;;
  run)
    exec "$BUILD_DIR/src/kelvara"
    ;;
esac
