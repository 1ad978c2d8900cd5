# Sourced by scripts that need a JACK dummy server of their own (tests/lv2/lv2-host-test.sh,
# tools/lv2-idle-cost.sh).
#
# Each run starts a server of its own, named after the script and the run's process id, so that two
# runs on one machine (two test suites side by side) never meet: their clients connect to their
# own server (JACK_DEFAULT_SERVER), as their temporary folders are their own.
#
# JACK keeps the servers of a machine in a registry in shared memory with room for eight names. A
# server stopped cleanly takes its name out (the scripts stop theirs on exit); one killed (a run
# interrupted, a machine stopped) leaves it behind. When no JACK server at all is running, the
# registry and the segments it lists are stale by definition and are removed before starting.
#
#   start_jack_dummy NAME LOGFILE    starts `jackd -d dummy` (48 kHz, 512 frames) named NAME-PID as
#                                    JACK's default server, appends its pid to the caller's `pids`
#                                    array and waits until clients can connect (returns 1 with the
#                                    log printed if not)

clear_stale_jack_registry() {
    pgrep -x jackd > /dev/null 2>&1 && return 0          # a live server owns the registry
    pgrep -x jackdbus > /dev/null 2>&1 && return 0
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-* /dev/shm/jack_sem."$(id -u)"_* 2>/dev/null || true
}

start_jack_dummy() {
    local name=$1-$$ log=$2
    clear_stale_jack_registry
    export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="$name"
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p 512 > "$log" 2>&1 &
    pids+=($!)
    local deadline=$((SECONDS + 15))
    until jack_lsp > /dev/null 2>&1; do
        if [ $SECONDS -ge $deadline ]; then
            echo "jackd did not start:" >&2
            cat "$log" >&2
            return 1
        fi
        sleep 0.2
    done
}
