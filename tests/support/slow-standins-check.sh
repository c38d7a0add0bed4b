#!/usr/bin/env bash
# Checks slow-standins.sh: a stand-in slows its program also for a command
# that works in another folder, a stand-in for sleep waits with the real
# sleep, and a stand-in that cannot be put in place stops the script before
# the command runs.
#
#   tests/support/slow-standins-check.sh tests/support/slow-standins.sh
set -uo pipefail

script="$(cd "$(dirname -- "${1:?the script to check}")" && pwd -P)/$(basename -- "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/slow-standins-check.XXXXXX")" || exit 1
trap 'rm -rf -- "$work"' EXIT
cd -- "$work" || exit 1
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The stand-ins' folder is given relative; the command moves to / and
# measures how long the program takes. A stand-in for sleep is started with
# no program to be found through PATH, so that one that looked its sleep up
# there fails at once rather than start itself over and over.
check() { # NAME COMMAND-THAT-RUNS-IT
  local name="$1" run="$2" out status waited
  rm -rf kept && mkdir kept
  out="$(bash "$script" --keep kept --slow "$name=1" -- bash -c '
    ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
    cd / || exit 1
    standin=$(command -v "$1")
    echo "found: $standin"
    start=$(ms)
    eval "$2" > /dev/null || exit 1
    echo "waited: $(( $(ms) - start )) ms"
  ' check "$name" "$run" 2>"$work/said")"
  status=$?
  [ "$status" -eq 0 ] || fail "$name: the command ended with status $status: $out $(cat "$work/said")"
  grep -qx "found: $work/kept/$name" <<<"$out" || fail "$name was not its stand-in in another folder: $out"
  waited="$(sed -n 's/^waited: \([0-9]*\) ms$/\1/p' <<<"$out")"
  [ -n "$waited" ] && [ "$waited" -ge 1000 ] \
    || fail "$name's stand-in did not wait its second: $out $(cat "$work/said")"
}
check date 'date'
check sleep 'PATH=/nonexistent "$standin" 0'

# A stand-in that cannot be written (a folder has its name) stops the script
# with a message; the command never runs.
mkdir -p blocked/date
bash "$script" --keep blocked --slow date=1 -- touch "$work/ran" 2>"$work/said"
status=$?
[ "$status" -ne 0 ] || fail "the script went on without date's stand-in"
grep -q "cannot put the stand-in for date into $work/blocked" "$work/said" \
  || fail "no message for the missing stand-in: $(cat "$work/said")"
[ ! -e "$work/ran" ] || fail "the command ran without date's stand-in"

[ "$failures" -eq 0 ] && echo "slow-standins.sh: all checks passed"
exit $((failures > 0))
