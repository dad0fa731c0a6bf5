#!/bin/sh
# The client ended from outside (SIGTERM, as Ctrl+C or a closed window) while its input script holds
# a finger down on the login screen: it lifts the finger before the game view goes, and ends with
# no sanitizer report.
# Usage: end_while_pressed.sh RUN_LOCAL BUILD_DIR [run-local options...]
run_local=$1
build=$2
shift 2
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
printf 'wait login 30000\npress 300 200\nsleep 600000\nrelease\n' >"$tmp/held.input"
echo 'print(1)' >"$tmp/none.lua"
ZNV_INPUT_SCRIPT="$tmp/held.input" ZNV_RUN_SECONDS=120 \
  "$run_local" --no-build --keep --build-dir "$build" --session --check-script "$tmp/none.lua" "$@" >"$tmp/run.out" 2>&1 &
run=$!

# The run's folder is on its first line; the client is the program that works in its data folder.
work=""
client=""
i=0
while [ "$i" -lt 1200 ] && kill -0 "$run" 2>/dev/null; do
  [ -n "$work" ] || work="$(sed -n 's/.*, folder \(.*\)$/\1/p' "$tmp/run.out" | head -n 1)"
  if [ -n "$work" ] && grep -qF "input: press 300,200" "$work/client.err" 2>/dev/null; then
    for pid in $(pgrep -f "$build/shell/app/zenvor-client"); do
      [ "$(readlink "/proc/$pid/cwd")" = "$work/data" ] && client=$pid
    done
    break
  fi
  sleep 0.1
  i=$((i + 1))
done
if [ -z "$client" ]; then
  cat "$tmp/run.out"
  echo "FAIL: the client never held its press"
  kill "$run" 2>/dev/null
  wait "$run"
  [ -z "$work" ] || rm -rf "$work"
  exit 1
fi
kill -TERM "$client"
wait "$run"
status=0
if grep -E "ERROR: AddressSanitizer|runtime error|ThreadSanitizer" "$work/client.err"; then
  echo "FAIL: a sanitizer report as the client ended"
  status=1
fi
grep -qF "auto run: playing the input script" "$work/client.err" || { echo "FAIL: no input script played"; status=1; }
rm -rf "$work"
exit "$status"
