#!/usr/bin/env bash
# The real program started as a launcher may leave the signals, which pass
# through exec; env stands for the launcher (the other scripts start the
# program with every signal at its default, as a session does). On a private
# Xorg with two dummy outputs (the second with a monitor's EDID) and a tray
# host, in private namespaces with the stand-in for the maker's service:
# - SIGCHLD ignored (the kernel then reaps the program's children at once):
#   Lumetra Help… of the tests' copy hands the manual's address to the
#   desktop's opener, which takes it and ends well, and no box offers the
#   address to copy;
# - TERM, INT and HUP blocked: each quits the program in order;
# - both: a TERM while the confirmation of a mode the monitor does not
#   advertise counts down sets the previous mode back at once, and the
#   program quits in order.
#
# Exits 77 (skipped) when Xorg, its dummy driver or the namespaces cannot be
# had here.
#
# Usage: started_by_a_launcher.sh path/to/lumetra
product=${1:?usage: $0 path/to/lumetra}
program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
source "$here/lib/xorg.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
cat >"$E2E_TMP/reply.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<products><lumetra><version>6.0.2</version></lumetra></products>
XML
machine() {
  e2e_start_xorg_with_monitor
  e2e_skip_welcome '<key>CheckUpdatesAtStartup</key>' '<false/>'
}
E2E_DESKTOP=machine e2e_local_service "$program" "$E2E_TMP/reply.xml"
marker="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports/RunningSession.txt"
blocked=--block-signal=TERM,INT,HUP

# The stand-in leaves what a launcher would: SIGCHLD ignored (bit 17 of
# SigIgn), TERM, INT and HUP blocked (bits 15, 2 and 1 of SigBlk).
grep -qx 'SigIgn:[[:space:]]*0*10000' <(env --default-signal --ignore-signal=CHLD cat /proc/self/status) ||
  e2e_fail "env does not leave SIGCHLD ignored"
grep -qx 'SigBlk:[[:space:]]*0*4003' <(env --default-signal "$blocked" cat /proc/self/status) ||
  e2e_fail "env does not leave TERM, INT and HUP blocked"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits for the program's end after the signal $1: in order, with status 0
# and its session marked clean.
ended_in_order_after() {
  local status=0
  timeout 20 tail --pid="$E2E_LAST_PID" -f /dev/null ||
    e2e_fail "SIG$1 did not end the program started with $E2E_LAUNCHER_SIGNALS"
  wait "$E2E_LAST_PID" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "exit status $status after SIG$1 ($E2E_LAUNCHER_SIGNALS)"
  [ ! -e "$marker" ] || e2e_fail "the quit after SIG$1 was not marked clean ($E2E_LAUNCHER_SIGNALS)"
}
quits_in_order_on() {
  kill "-$1" "$E2E_LAST_PID"
  ended_in_order_after "$1"
}

# The desktop's opener, which takes every address and ends well.
mkdir -p "$E2E_TMP/bin"
cat >"$E2E_TMP/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$1" >"$E2E_TMP/opened.tmp" && mv "$E2E_TMP/opened.tmp" "$E2E_TMP/opened"
OPENER
chmod +x "$E2E_TMP/bin/xdg-open"

# SIGCHLD ignored: Help and Support (the status menu's fifth entry, after
# the two displays, Display Tools and Settings…) > Lumetra Help….
export E2E_LAUNCHER_SIGNALS=--ignore-signal=CHLD
PATH="$E2E_TMP/bin:$PATH" e2e_start_in_tray "$E2E_TMP/opener.log" "$program"
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Down Right Return
e2e_wait_for "grep -q 'products/lumetra/manual.php' '$E2E_TMP/opened' 2>/dev/null" 10 ||
  e2e_fail "Lumetra Help… did not reach the opener: $(e2e_screen_text help.png)"
# Told as soon as the opener's end is heard; watched well past that.
e2e_never e2e_box_window 5 "a box offered the address to copy although the opener took it"
quits_in_order_on TERM
e2e_log "SIGCHLD ignored: the opener's success was heard and no box showed"

# TERM, INT and HUP blocked: each quits.
export E2E_LAUNCHER_SIGNALS=$blocked
for signal in TERM INT HUP; do
  e2e_start_in_tray "$E2E_TMP/blocked-$signal.log" "$product"
  quits_in_order_on "$signal"
done
e2e_log "TERM, INT and HUP blocked: each quit the program in order"

# Both: the smallest mode of the second display, which the monitor does not
# advertise, applied from the menu ("Apply" of that resolution); a TERM while
# its confirmation counts down.
export E2E_LAUNCHER_SIGNALS="--ignore-signal=CHLD $blocked"
before=$(e2e_output_geometry DUMMY1)
smallest=$(xrandr | sed -n '/^DUMMY1 /,/^[A-Z]/p' | sed -n 's/^ *\([0-9]*x[0-9]*\) .*/\1/p' |
  sort -t x -n -k1,1 -k2,2 | head -1)
e2e_start_in_tray "$E2E_TMP/countdown.log" "$product"
place=$(e2e_resolution_place DUMMY1 "$smallest") || e2e_fail "DUMMY1 has no mode $smallest"
keys=()
for ((i = 0; i < place + 2; i++)); do keys+=(Down); done
xdotool mousemove --window "$E2E_ICON" 5 5 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Right "${keys[@]}" Right Return
e2e_wait_for "e2e_output_geometry DUMMY1 | grep -q '^$smallest+'" 10 ||
  e2e_fail "the additional mode was not applied: $(xrandr | grep DUMMY1)"
e2e_wait_for 'e2e_search --onlyvisible --name "Confirm Display Resolution"' 10 ||
  e2e_fail "no confirmation: $(tail -20 "$E2E_TMP/countdown.log")"
kill -TERM "$E2E_LAST_PID"
sent=$(now_ms)
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 20 ||
  e2e_fail "the mode was not set back after the TERM: $(xrandr | grep DUMMY1)"
late=$(($(now_ms) - sent))
[ "$late" -le 2000 ] || e2e_fail "the mode went back $late ms after the TERM, not at once"
ended_in_order_after TERM
e2e_log "both: the TERM during the countdown set the mode back after $late ms"

e2e_log "PASS"
