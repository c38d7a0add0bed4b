#!/usr/bin/env bash
# A private PulseAudio server whose only output is a null sink, so that tests
# which play audio have a real output on machines without sound (CI).
#
#   tools/audio-sink.sh start DIR   starts the server with its files in DIR and
#                                   prints the value for PULSE_SERVER
#   tools/audio-sink.sh stop DIR    stops the server started in DIR, by its PID
#
# Nothing outside DIR is touched: the server's home, runtime and settings
# directories all live there.
set -euo pipefail
cmd="${1:-}"
dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

case "$cmd" in
  start)
    command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 1; }
    mkdir -p "$dir/runtime" "$dir/config"
    chmod 700 "$dir/runtime"
    HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
      pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --log-target=stderr \
        -L "module-null-sink sink_name=kelvara_null" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        >"$dir/pulse.log" 2>&1 </dev/null &
    echo $! >"$dir/pulse.pid"
    # Up to a minute: a loaded machine starts it slowly, and without it the
    # audio tests would skip what needs an output.
    for _ in $(seq 600); do
      [ -S "$dir/native" ] && break
      kill -0 "$(cat "$dir/pulse.pid")" 2>/dev/null || break
      sleep 0.1
    done
    if [ ! -S "$dir/native" ]; then
      kill "$(cat "$dir/pulse.pid")" 2>/dev/null || true
      echo "the PulseAudio null sink did not start:" >&2
      tail -5 "$dir/pulse.log" >&2 || true
      exit 1
    fi
    echo "unix:$dir/native"
    ;;
  stop)
    [ -f "$dir/pulse.pid" ] || exit 0
    pid="$(cat "$dir/pulse.pid")"
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/pulse.pid"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
