#!/usr/bin/env bash
# Wake-ups per second and CPU of idle LV2 plug-ins in jalv, a real LV2 host, on a JACK dummy server
# of its own (48 kHz, 512 frames: 93.75 audio cycles per second), silence in: N instances of the
# plug-in (one jalv each), console jalv (no UI) or jalv.gtk3 (the plug-in's UI open; needs a
# display). The same for a reference plug-in gives what the host and the audio callback cost alone.
# Counts voluntary context switches (each a sleep ended by a wake-up) and CPU time of every thread
# of every jalv, from /proc.
#
#   tools/lv2-idle-cost.sh [--instances N] [--seconds S] [--ui] [--uri URI] [--lv2-path PATH]
#   tools/lv2-idle-cost.sh --uri http://gareus.org/oss/lv2/darc#stereo    # x42's darc (x42-plugins)
#   tests/support/run-with-xvfb.sh tools/lv2-idle-cost.sh --ui --instances 16
set -euo pipefail
. "$(dirname "$0")/../tests/support/jack-dummy.sh"

instances=1 seconds=20 ui=0
uri=https://halvane.audio/plugins/halvane
lv2_path="$(cd "$(dirname "$0")/.." && pwd)/build/plugin/Halvane_artefacts/Release/LV2"
while [ $# -gt 0 ]; do
    case $1 in
        --instances) instances=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --ui) ui=1; shift ;;
        --uri) uri=$2; shift 2 ;;
        --lv2-path) lv2_path=$2; shift 2 ;;
        *) echo "lv2-idle-cost.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/halvane-idle-XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export LV2_PATH="$lv2_path:/usr/lib/lv2" HOME="$work" GSETTINGS_BACKEND=memory
start_jack_dummy halvane-idle-cost "$work/jackd.log"

hosts=()
for i in $(seq "$instances"); do
    mkfifo "$work/in$i"
    if [ "$ui" -eq 1 ]; then
        jalv.gtk3 -n "idle$i" "$uri" < "$work/in$i" > "$work/out$i" 2>&1 &
    else
        jalv -n "idle$i" "$uri" < "$work/in$i" > "$work/out$i" 2>&1 &
    fi
    hosts+=($!)
    pids+=($!)
    exec {fd}> "$work/in$i"   # keeps the console's input open
done
sleep 8   # loaded, windows drawn, meters at rest

sample() {   # prints "pid tid comm voluntary_switches cpu_ticks" for every thread of every jalv
    for p in "${hosts[@]}"; do
        for t in /proc/"$p"/task/*; do
            [ -r "$t/status" ] || continue
            echo "$p ${t##*/} $(tr ' ' '_' < "$t/comm") $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status") $(awk '{ print $14 + $15 }' "$t/stat")"
        done
    done
}
sample > "$work/before"
sleep "$seconds"
sample > "$work/after"

# Each jalv's JACK process thread, which runs the plug-in's audio callback, is its busiest thread
# other than its main thread: with a UI open the main (GTK) thread runs the UI and wakes more often
# than the audio callback, and was once counted as the callback for that reason.
awk -v s="$seconds" -v hz="$(getconf CLK_TCK)" -v n="$instances" -v ui="$ui" -v uri="$uri" '
    NR == FNR { w0[$2] = $4; c0[$2] = $5; next }
    {
        w = ($4 - w0[$2]) / s; c = 100 * ($5 - c0[$2]) / hz / s
        total += w; cpu += c
        if ($2 != $1 && w > busiest[$1]) { busiest[$1] = w; busiestCpu[$1] = c; busiestTid[$1] = $2 }
        wake[$2] = w; load[$2] = c; name[$2] = $3; owner[$2] = $1
    }
    END {
        for (p in busiest) { audio += busiest[p]; audioCpu += busiestCpu[p] }
        for (t in wake) if (busiestTid[owner[t]] != t && wake[t] > 0) { byName[name[t]] += wake[t]; cpuByName[name[t]] += load[t] }
        printf "%s, %d instance(s), %s, %d s\n", uri, n, ui ? "UI open (jalv.gtk3)" : "no UI (console jalv)", s
        printf "  all threads:              %8.1f wake-ups/s  %6.2f %% CPU\n", total, cpu
        printf "  audio callback threads:   %8.1f wake-ups/s  %6.2f %% CPU\n", audio, audioCpu
        printf "  beyond the callbacks:     %8.1f wake-ups/s  %6.2f %% CPU\n", total - audio, cpu - audioCpu
        for (k in byName) printf "    %-22s %8.1f wake-ups/s  %6.2f %% CPU\n", k, byName[k], cpuByName[k]
    }' "$work/before" "$work/after"
