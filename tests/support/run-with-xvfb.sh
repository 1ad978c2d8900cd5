#!/bin/sh
# Runs a command in a virtual X server of its own (1600 x 1000, 24-bit colour), for the tests that
# put a window on a display. The server claims a random display number from 100 up (a number taken
# makes it fail at once, and another is tried), so test runs started at the same moment never share
# a server: xvfb-run -a picks its number before starting the server, and two runs could pick the
# same one. Low numbers stay free because JUCE connects a process without DISPLAY to ":0.0": a
# headless test must not find a test's server there, which vanishes under it. The server is stopped
# when the command ends; its exit status is the command's.
#
#   run-with-xvfb.sh COMMAND [ARGUMENTS...]
set -eu
[ $# -ge 1 ] || { echo "usage: run-with-xvfb.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }

folder=$(mktemp -d "${TMPDIR:-/tmp}/halvane-xvfb-XXXXXX")
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes the display number into the pipe once it is ready; it closes the pipe unwritten when
# it cannot start.
mkfifo "$folder/display"
number=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    candidate=$(( 100 + $(od -An -N2 -tu2 /dev/urandom) % 30000 ))
    Xvfb ":$candidate" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$folder/display" 2>"$folder/server.log" &
    server=$!
    if read -r number < "$folder/display"; then
        break
    fi
    wait "$server" 2>/dev/null
    server=
    number=
done
if [ -z "$number" ]; then
    echo "run-with-xvfb.sh: the virtual X server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
