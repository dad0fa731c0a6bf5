#!/bin/sh
# scripts/run-local --play with no display to open its window on: one line that says so, a
# non-zero status, before anything is built or started.
# Usage: play_without_display.sh RUN_LOCAL BUILD_DIR
out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --play --no-build --build-dir "$2" 2>&1)"
status=$?
printf '%s\n' "$out"
[ "$status" -ne 0 ] || { echo "FAIL: exit status 0"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "FAIL: not one line"; exit 1; }
printf '%s\n' "$out" | grep -q "needs a display" || { echo "FAIL: the line does not name the display"; exit 1; }
