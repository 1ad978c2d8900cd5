#!/bin/sh
# Runs a command in a virtual X server of its own (1600 x 1000, 24-bit colour), for the tests that
# put a window on a display. Xvfb picks a free display number itself (-displayfd) when it binds its
# socket, so test runs started at the same moment never share a server; xvfb-run -a picks the number
# before starting the server, and two runs could pick the same one (one then talked to the other's
# server, without its cookie). The server is stopped when the command ends; its exit status is the
# command's.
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

mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$folder/display" 2>"$folder/server.log" &
server=$!
if ! read -r number < "$folder/display"; then
    echo "run-with-xvfb.sh: the virtual X server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
