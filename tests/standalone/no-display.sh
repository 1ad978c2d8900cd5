#!/bin/sh
# The Standalone application started without a display: it must say so in one line on stderr and
# exit with status 1, never crash or hang.
#   no-display.sh <path to the Standalone executable>
exe="$1"
err=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$exe" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: exit status $status (expected 1; 124 is a hang, 139 a crash); stderr: $err"
    exit 1
fi
lines=$(printf '%s\n' "$err" | wc -l)
if [ "$lines" -ne 1 ] || ! printf '%s' "$err" | grep -q "cannot open a display"; then
    echo "FAIL: expected one line about the display, got $lines: $err"
    exit 1
fi
echo "ok: $err"
