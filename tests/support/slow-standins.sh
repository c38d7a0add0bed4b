#!/usr/bin/env bash
# Runs a command with the outside programs the tests start answering slowly,
# and the machine loaded if asked: a check that no test waits for an outside
# program or event for less than its own time-out.
#
#   tests/support/slow-standins.sh [--slow NAME=SECONDS]... [--load N] [--keep DIR] -- COMMAND...
#
# Each slow program gets a stand-in in a throw-away folder put first in PATH:
# it sleeps SECONDS, then runs the real program with the same arguments,
# input and output. Without --slow the stand-ins are date=6, xxd=6 and
# localedef=65. --load N starts N busy processes (4 a core is a loaded CI
# machine: --load $((4 * $(nproc)))); they end with the command, as does the
# folder (--keep DIR makes the stand-ins in DIR and leaves them there).
# Says how long the command took and ends with its status.
#
#   tests/support/slow-standins.sh --load 32 -- ./run.sh --test
#   tests/support/slow-standins.sh -- bash -c 'cd build && ctest -R SingleChannel'
set -euo pipefail

usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }

slow=()
load=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --slow) slow+=("${2:?--slow wants NAME=SECONDS}"); shift 2 ;;
    --load) load="${2:?--load wants a number}"; shift 2 ;;
    --keep) keep="${2:?--keep wants a folder}"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    *) echo "slow-standins.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "slow-standins.sh: no command given" >&2; usage >&2; exit 2
fi
case "$load" in
  ''|*[!0-9]*) echo "slow-standins.sh: --load wants a number, not $load" >&2; exit 2 ;;
esac
[ ${#slow[@]} -gt 0 ] || slow=(date=6 xxd=6 localedef=65)

busy=()
folder=""
tidy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$folder" ] && [ -z "$keep" ]; then rm -rf "$folder"; fi
}
trap tidy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The stand-ins wait with the real sleep, found before the folder goes first
# in PATH: a stand-in for sleep itself must not call itself.
if ! sleeper="$(command -v -- sleep)" || [ "${sleeper#/}" = "$sleeper" ]; then
  echo "slow-standins.sh: no sleep program to wait with" >&2; exit 2
fi
if [ -n "$keep" ]; then
  folder="$keep"
  if ! mkdir -p -- "$folder"; then
    echo "slow-standins.sh: cannot make the folder $keep for the stand-ins" >&2; exit 2
  fi
else
  folder="$(mktemp -d "${TMPDIR:-/tmp}/slow-standins.XXXXXX")"
fi
# PATH holds the folder by its absolute name: a relative one would find no
# stand-in once the command changes its working folder.
if ! folder="$(cd -- "$folder" && pwd -P)"; then
  echo "slow-standins.sh: cannot reach the folder for the stand-ins" >&2; exit 2
fi
case "$folder" in
  *:*) echo "slow-standins.sh: the folder $folder cannot go into PATH (it holds a colon)" >&2; exit 2 ;;
esac
for entry in "${slow[@]}"; do
  name="${entry%%=*}" seconds="${entry#*=}"
  case "$name:$seconds" in
    :*|*/*|*:|*:*[!0-9.]*) echo "slow-standins.sh: --slow wants NAME=SECONDS, not $entry" >&2; exit 2 ;;
  esac
  if ! real="$(command -v -- "$name")" || [ "${real#/}" = "$real" ]; then
    echo "slow-standins.sh: no program $name to stand in for; left out" >&2
    continue
  fi
  if ! { printf '#!/bin/sh\n%q %s\nexec %q "$@"\n' "$sleeper" "$seconds" "$real" > "$folder/$name" \
         && chmod +x -- "$folder/$name"; }; then
    echo "slow-standins.sh: cannot put the stand-in for $name into $folder" >&2; exit 2
  fi
  echo "slow-standins.sh: $name answers after ${seconds} s ($real)" >&2
done

for _ in $(seq "$load"); do
  ( while :; do :; done ) &
  busy+=("$!")
done
[ "$load" -eq 0 ] || echo "slow-standins.sh: $load busy processes" >&2

start=$SECONDS
status=0
PATH="$folder:$PATH" "$@" || status=$?
echo "slow-standins.sh: '$*' took $((SECONDS - start)) s and ended with status $status" >&2
exit "$status"
