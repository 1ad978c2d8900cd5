#!/usr/bin/env bash
# The LV2 plug-in in a real LV2 host: jalv (console and GTK) on a JACK dummy server of its own, in
# the virtual display that run-with-xvfb.sh gives it. What a user of such a host meets:
#   - console jalv: "-c inputTrim=-6" reaches the processor (its input meter reads 6 dB lower than
#     an instance at the default, both fed the same sine); the forty presets are listed;
#   - jalv.gtk3 with a factory preset: the editor is drawn (not a blank window); a click on the HPF
#     switch changes the port value the host holds; the state the host saves carries the preset's
#     port values and the plug-in's own state naming the preset;
#   - that saved state, loaded by jalv again and saved again, gives the same plug-in state;
#   - the zoom buttons size the editor and jalv's window with it (100 -> 75 -> 50 -> 100), the size
#     hints let the window be as small as the smallest zoom, the editor reopens at the zoom chosen
#     last; a right-press on a knob takes a typed value at the first attempt; Returns that were not
#     aimed at a preset control leave the preset alone.
#
#   tests/support/run-with-xvfb.sh tests/lv2/lv2-host-test.sh FOLDER_WITH_Halvane.lv2
set -euo pipefail
. "$(dirname "$0")/../support/jack-dummy.sh"

[ $# -eq 1 ] || { echo "usage: lv2-host-test.sh FOLDER_WITH_Halvane.lv2" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "lv2-host-test.sh: needs a display (run it through run-with-xvfb.sh)" >&2; exit 2; }

URI=https://halvane.audio/plugins/halvane
PRESET_INDEX=1                      # "Vocal Clean": sets compType to VCA and eqHmFreq to 5000 Hz
PRESET_URI="$URI:preset$((PRESET_INDEX + 1))"
PRESET_NAME="Vocal Clean"

work=$(mktemp -d "${TMPDIR:-/tmp}/halvane-lv2-host-XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export LV2_PATH="$(cd "$1" && pwd):/usr/lib/lv2"
export HOME="$work/home"            # jalv and GTK keep their settings away from the user's
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
export GSETTINGS_BACKEND=memory      # no settings daemon in a test display

failures=0
check() {   # check DESCRIPTION COMMAND...: runs the command, reports the result
    local description=$1; shift
    if "$@"; then echo "ok: $description"; else echo "FAILED: $description" >&2; failures=$((failures + 1)); fi
}

wait_for() {   # wait_for SECONDS COMMAND...: polls until the command succeeds
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# --- the JACK dummy server and a sine source --------------------------------------------------
start_jack_dummy halvane-lv2-host-test "$work/jackd.log" || exit 1
jack_simple_client sine > "$work/sine.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'jack_lsp | grep -q "^sine:output1$"'

# --- console jalv -------------------------------------------------------------------------------
# Each instance reads its commands from a pipe; its answers go to a log.
start_console() {   # start_console NAME [JALV OPTIONS...]
    local name=$1; shift
    mkfifo "$work/$name.in"
    stdbuf -oL jalv -x -n "$name" "$@" "$URI" < "$work/$name.in" > "$work/$name.out" 2> "$work/$name.err" &
    pids+=($!)
    exec {fd}> "$work/$name.in"
    eval "${name}_fd=$fd"
    wait_for 20 sh -c "jack_lsp | grep -q '^$name:in_r$'" || { cat "$work/$name.err" >&2; return 1; }
    jack_connect sine:output1 "$name:in_l"
    jack_connect sine:output2 "$name:in_r"
}

ask() {   # ask NAME COMMAND: sends a console command, prints what came back
    local name=$1 command=$2 fd_var="${1}_fd" before
    before=$(wc -c < "$work/$name.out")
    echo "$command" >&"${!fd_var}"
    sleep 1
    tail -c +"$((before + 1))" "$work/$name.out" | tr -d '\000'
}

value_of() {   # value_of SYMBOL < answer
    sed -n "s/^> *//; s/^$1 = \([-0-9.]*\)$/\1/p" | tail -n 1
}

start_console trimmed -c inputTrim=-6
start_console plain
sleep 3   # the peak meters settle on the sine

trimmed_controls=$(ask trimmed controls)
trimmed_level=$(ask trimmed monitors | value_of inputLevel)
plain_level=$(ask plain monitors | value_of inputLevel)
echo "input level: $plain_level dBFS at the default trim, $trimmed_level dBFS with -c inputTrim=-6"
check "jalv holds the value given with -c" test "$(echo "$trimmed_controls" | value_of inputTrim)" = "-6.000000"
check "-c inputTrim=-6 reaches the processor (input meter 6 dB lower)" \
    awk -v a="$trimmed_level" -v b="$plain_level" 'BEGIN { d = a - b; exit !(a != "" && b != "" && d > -6.3 && d < -5.7) }'
presets=$(ask plain presets)
check "jalv lists the forty factory presets" test "$(echo "$presets" | grep -c "$URI:preset")" -eq 40

# --- jalv.gtk3: the editor, a click, a preset, a saved state ----------------------------------------
editor_window() {   # prints "ID X Y" of the editor's window (at any zoom) once it is mapped
    xwininfo -root -tree | awk '/ (1440x800|1080x600|720x400)\+/ { print $1; exit }' | grep -q . || return 1
    local id; id=$(xwininfo -root -tree | awk '/ (1440x800|1080x600|720x400)\+/ { print $1; exit }')
    local info; info=$(xwininfo -id "$id")
    echo "$id $(echo "$info" | awk '/Absolute upper-left X/ { print $NF }') $(echo "$info" | awk '/Absolute upper-left Y/ { print $NF }')"
}

save_state_to() {   # save_state_to FOLDER: File > Save in the jalv window whose top left is at 0 0
    local folder=$1 dialog="" geometry x y w h attempt
    for attempt in 1 2 3; do   # a busy machine may draw the menu late: open it again
        xdotool mousemove 18 12 click 1
        sleep 2
        xdotool mousemove 45 37 click 1
        if wait_for 10 sh -c 'xdotool search --name "^Save State$" > /dev/null'; then
            dialog=$(xdotool search --name "^Save State$" | head -n 1)
            break
        fi
        xdotool key Escape
    done
    [ -n "$dialog" ] || return 1
    sleep 1   # laid out
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 10 "$folder"
    sleep 0.5
    xdotool key --window "$dialog" Return   # the dialog's default button, "Save"
    wait_for 15 test -s "$folder/state.ttl" && return 0
    # Not saved yet: the "Save" button itself, at the dialog's lower right.
    geometry=$(xwininfo -id "$dialog" 2>/dev/null) || return 1
    x=$(echo "$geometry" | awk '/Absolute upper-left X/ { print $NF }')
    y=$(echo "$geometry" | awk '/Absolute upper-left Y/ { print $NF }')
    w=$(echo "$geometry" | awk '/Width:/ { print $NF }')
    h=$(echo "$geometry" | awk '/Height:/ { print $NF }')
    xdotool mousemove $((x + w - 50)) $((y + h - 24)) click 1
    wait_for 15 test -s "$folder/state.ttl"
}

plugin_state() {   # plugin_state STATE_TTL: the plug-in's own state (the base64 chunk), decoded
    python3 - "$1" <<'PYTHON'
import base64, re, sys
text = open(sys.argv[1]).read()
chunk = re.search(r'<https://halvane\.audio/plugins/halvane#state>\s*"""(.*?)"""', text, re.S)
data = base64.b64decode(chunk.group(1)) if chunk else b""
print(data[8:-1].decode("utf-8", "replace"))
PYTHON
}

port_value() {   # port_value STATE_TTL SYMBOL
    python3 - "$1" "$2" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'lv2:symbol "%s" ;\s*pset:value ([-0-9.eE]+)' % re.escape(sys.argv[2]), text)
print(m.group(1) if m else "")
PYTHON
}

editor_or_exit() {   # editor_or_exit PID: true once the editor is shown or the process has ended
    editor_window > /dev/null || ! kill -0 "$1" 2> /dev/null
}

run_gtk() {   # run_gtk LOG [JALV.GTK3 OPTIONS...]: starts jalv.gtk3, waits for the editor
    # jalv.gtk3 now and then fails at start with "Cannot open display:" right after another one
    # was closed (it happens as well with other plug-ins' UIs, e.g. x42 darc): it is started again
    # then, up to three times. Any other failure fails the test.
    local log=$1 attempt; shift
    for attempt in 1 2 3; do
        jalv.gtk3 "$@" "$URI" > "$work/$log.out" 2> "$work/$log.err" &
        gtk_pid=$!
        pids+=($gtk_pid)
        wait_for 30 editor_or_exit "$gtk_pid" || true
        if kill -0 "$gtk_pid" 2> /dev/null; then
            editor_window > /dev/null || break
            sleep 2   # the first paint
            return 0
        fi
        grep -q "Cannot open display" "$work/$log.err" || break
        wait "$gtk_pid" 2> /dev/null || true
        echo "jalv.gtk3 could not open the display (attempt $attempt); starting it again" >&2
        sleep 1
    done
    echo "no editor window:" >&2
    cat "$work/$log.err" >&2
    return 1
}

stop_gtk() { kill "$gtk_pid" 2>/dev/null || true; wait "$gtk_pid" 2>/dev/null || true; }

run_gtk first --preset="$PRESET_URI"
read -r _ ex ey < <(editor_window)
import -window root "$work/editor.png"
colours=$(convert "$work/editor.png" -crop "1440x800+$ex+$ey" +repage -format %k info:)
echo "editor at $ex,$ey, $colours colours"
check "jalv.gtk3 shows the editor (not a blank window)" test "$colours" -gt 500
[ -n "${HALVANE_LV2_SCREENSHOT:-}" ] && cp "$work/editor.png" "$HALVANE_LV2_SCREENSHOT"

# The HPF switch, in design coordinates (hpfEnabledToggle at 122, 461, 110 x 16: its lever is at
# the left); the editor is shown at its design size.
hpf_x=$((ex + 140)); hpf_y=$((ey + 469))
xdotool mousemove "$hpf_x" "$hpf_y" click 1
sleep 1
check "the state jalv saves" save_state_to "$work/saved"
check "a click on the HPF switch changes the port value the host holds" test "$(port_value "$work/saved/state.ttl" hpfEnabled)" = "1.0"
check "the preset's port values are the host's (compType VCA)" test "$(port_value "$work/saved/state.ttl" compType)" = "1.0"
check "the preset's port values are the host's (eqHmFreq 5000 Hz)" test "$(port_value "$work/saved/state.ttl" eqHmFreq)" = "5000.0"
first_state=$(plugin_state "$work/saved/state.ttl")
check "the plug-in's state names the preset" grep -q "presetName=\"$PRESET_NAME\"" <<< "$first_state"
check "the plug-in's state has the switch on" grep -q 'PARAM id="hpfEnabled" value="1.0"' <<< "$first_state"
stop_gtk

run_gtk second --load="$work/saved"
check "the restored state saves again" save_state_to "$work/resaved"
check "jalv restores the saved state: the plug-in's state is the same" \
    test "$(plugin_state "$work/resaved/state.ttl")" = "$first_state"

# Undo from the keyboard: the click turns the switch off again, Ctrl+Z (the editor has the focus
# since the click) turns it back on.
read -r _ ex ey < <(editor_window)
xdotool mousemove $((ex + 140)) $((ey + 469)) click 1
sleep 1
xdotool key ctrl+z
sleep 1
check "the state jalv saves after Ctrl+Z" save_state_to "$work/undone"
check "Ctrl+Z in the editor undoes the click (the host's port value follows)" \
    test "$(port_value "$work/undone/state.ttl" hpfEnabled)" = "1.0"
stop_gtk

# --- zoom, typed values and stray keys in the embedded editor ----------------------------------
# The host's window (jalv's, titled after the plug-in) and the editor's (ours, inside it) as
# "WIDTH HEIGHT X Y", X Y the editor's top left on the screen.
host_window() { xwininfo -root -tree | awk '/"Halvane[^"]*": \("jalv.gtk3" "Jalv.gtk3"\)/ { print $1; exit }'; }
host_size() { xwininfo -id "$(host_window)" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }'; }
editor_geometry() {
    xwininfo -root -tree | awk '/\(has no name\): \(\)  (1440x800|1080x600|720x400)\+0\+0 / {
        split ($6, s, "[x+]"); split ($7, p, "+"); print s[1], s[2], p[2], p[3]; exit }'
}
at_size() { [ "$(editor_geometry | cut -d' ' -f1-2)" = "$1 $2" ]; }
# A point of the editor in design coordinates (1440 x 800), on the screen at the editor's zoom.
design_point() {
    local w h x y; read -r w h x y < <(editor_geometry)
    echo "$((x + $1 * w / 1440)) $((y + $2 * w / 1440))"
}
click_design() { xdotool mousemove $(design_point "$1" "$2") click "${3:-1}"; }

run_gtk third --preset="$PRESET_URI"
read -r _ host_height < <(host_size)
menu_height=$((host_height - 800))
for zoom in 75 50 100; do
    case $zoom in 50) bx=208 w=720 h=400 ;; 75) bx=248 w=1080 h=600 ;; 100) bx=288 w=1440 h=800 ;; esac
    click_design "$bx" 135
    wait_for 5 at_size "$w" "$h" || true
    sleep 1   # the host's window follows
    echo "zoom $zoom %: editor $(editor_geometry | cut -d' ' -f1-2), host window $(host_size)"
    check "zoom $zoom %: the editor stays at $w x $h" at_size "$w" "$h"
    check "zoom $zoom %: the host's window takes the size ($w x $((h + menu_height)))" test "$(host_size)" = "$w $((h + menu_height))"
    if [ "$zoom" = 50 ]; then
        hints=$(xprop -id "$(host_window)" WM_NORMAL_HINTS)
        check "the size hints let the host's window be as small as the smallest zoom" \
            sh -c "echo '$hints' | grep -q 'program specified minimum size: 720 by $((400 + menu_height))'"
    fi
done

# Typed values at the first attempt, and keys that were not aimed at a preset control changing
# nothing: a click on a knob, Ctrl+click on another, a right-press and release, a click, a
# right-press held for 0.8 s on the input trim, "-3 dB", Return; then three more Returns.
click_design 192 311                                    # Tube Drive
xdotool mousemove $(design_point 154 660) keydown ctrl click 1 keyup ctrl   # Comp Threshold
sleep 0.5
click_design 258 286 3                                  # Tube Age
sleep 0.5
click_design 700 790                                    # the panel's footer
sleep 0.5
xdotool mousemove $(design_point 83 311) mousedown 3    # Input Trim
sleep 0.8
xdotool mouseup 3
sleep 0.5
xdotool type --delay 40 -- "-3 dB"
xdotool key Return
sleep 0.5
for i in 1 2 3; do xdotool key Return; sleep 0.3; done
check "the state jalv saves after typing a value" save_state_to "$work/typed"
check "a value typed into the embedded editor reaches the host (Input Trim -3 dB)" \
    test "$(port_value "$work/typed/state.ttl" inputTrim)" = "-3.0"
check "stray Returns leave the preset alone (still VCA)" test "$(port_value "$work/typed/state.ttl" compType)" = "1.0"
check "stray Returns leave the preset alone (still named)" grep -q "presetName=\"$PRESET_NAME\"" <<< "$(plugin_state "$work/typed/state.ttl")"

# The zoom chosen last is where the editor opens next time.
click_design 248 135
wait_for 5 at_size 1080 600 || true
stop_gtk
run_gtk fourth
wait_for 5 at_size 1080 600 || true
sleep 1
echo "reopened: editor $(editor_geometry | cut -d' ' -f1-2), host window $(host_size)"
check "the editor reopens at the zoom chosen last (75 %)" at_size 1080 600
check "the host's window opens at that size" test "$(host_size)" = "1080 $((600 + menu_height))"
stop_gtk

if [ "$failures" -ne 0 ]; then
    echo "lv2-host-test.sh: $failures check(s) failed; logs:" >&2
    for f in "$work"/*.err; do echo "--- $f" >&2; tr -d '\000' < "$f" | tail -n 20 >&2; done
    exit 1
fi
echo "lv2-host-test.sh: all checks passed"
