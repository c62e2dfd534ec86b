#!/usr/bin/env bash
# A mode the monitor does not advertise goes back even when the program does
# not live to revert it: on a private Xorg with two dummy outputs (the second
# with a monitor's EDID) and a tray host, the mode is applied from the tray
# icon's menu, and the program is killed, or crashes, while its confirmation
# counts down. The previous mode is back within 2 seconds, and nothing of the
# program runs any more. Keep and Revert end the watcher that guards the
# mode, and a kept mode stays after the program's end.
#
# Exits 77 (skipped) only when Xorg or its dummy driver cannot be run here.
#
# Usage: mode_revert_watcher.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
source "$here/lib/xorg.bash"

program=${1:?usage: $0 path/to/lumetra}

e2e_begin
e2e_start_xorg_with_monitor
e2e_skip_welcome
crash="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports"
record="$XDG_DATA_HOME/com.tesmer.lumetra/PendingModeRevert.json"

before=$(e2e_output_geometry DUMMY1)
smallest=$(xrandr | sed -n '/^DUMMY1 /,/^[A-Z]/p' | sed -n 's/^ *\([0-9]*x[0-9]*\) .*/\1/p' |
  sort -t x -n -k1,1 -k2,2 | head -1)

# The watcher of this test's program: its arguments name the record's
# folder, which lies in this test's home.
watchers() { pgrep -f -- "--mode-revert-watcher .* $HOME/" || true; }
# The program and its watcher, while they run.
copies() {
  if kill -0 "$app" 2>/dev/null; then echo "$app"; fi
  watchers
}

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

# Starts the program ($1 names its log) and applies the smallest mode of the
# second display from the menu: "Apply" of that resolution. Waits for the
# confirmation, whose window goes to confirmation, and for its watcher.
start_and_switch() {
  local place keys=()
  # A run ended by a signal leaves a crash prompt for the next start.
  rm -rf "$crash"
  e2e_start_in_tray "$E2E_TMP/$1.log" "$program"
  app=$E2E_LAST_PID
  place=$(e2e_resolution_place DUMMY1 "$smallest") || e2e_fail "DUMMY1 has no mode $smallest"
  for ((i = 0; i < place + 2; i++)); do keys+=(Down); done
  xdotool mousemove --window "$E2E_ICON" 5 5 click 1
  e2e_menu_ready "the menu did not open ($1)"
  xdotool key --delay 120 Down Down Right "${keys[@]}" Right Return
  e2e_wait_for "e2e_output_geometry DUMMY1 | grep -q '^$smallest+'" 10 ||
    e2e_fail "the additional mode was not applied ($1): $(xrandr | grep DUMMY1)"
  e2e_wait_for 'window_named "Confirm Display Resolution"' 10 ||
    e2e_fail "no confirmation ($1): $(tail -20 "$E2E_TMP/$1.log")"
  confirmation=$(window_named "Confirm Display Resolution")
  e2e_wait_for '[ -n "$(watchers)" ]' 5 || e2e_fail "no watcher guards the mode ($1)"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A run ended by a signal during the countdown: the mode is back within
# 2 seconds of it, without any start of the program.
for signal in KILL SEGV ABRT; do
  start_and_switch "$signal"
  e2e_never '[[ "$(e2e_output_geometry DUMMY1)" != "$smallest"+* ]]' 1 "the mode went back before the $signal"
  kill "-$signal" "$app"
  sent=$(now_ms)
  wait "$app" 2>/dev/null || true
  e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 5 ||
    e2e_fail "the mode was not set back after SIG$signal: $(xrandr | grep DUMMY1)"
  took=$(($(now_ms) - sent))
  [ "$took" -le 2000 ] || e2e_fail "the mode took $took ms to go back after SIG$signal"
  e2e_wait_for '[ -z "$(copies)" ]' 2 || e2e_fail "still running after SIG$signal: $(copies)"
  # Settled: the next start has nothing to replay.
  [ ! -e "$record" ] || e2e_fail "the record stayed after SIG$signal: $(cat "$record")"
  e2e_log "SIG$signal: the mode was back after $took ms"
done

# Keep: the watcher ends with the decision, and the kept mode outlives the
# program.
start_and_switch keep
xdotool mousemove --window "$confirmation" 178 145 click 1
e2e_wait_for '[ -z "$(window_named "Confirm Display Resolution")" ]' 5 ||
  e2e_fail "the confirmation stayed open after Keep"
e2e_wait_for '[ -z "$(watchers)" ]' 5 || e2e_fail "the watcher stayed after Keep: $(watchers)"
kill -KILL "$app"
wait "$app" 2>/dev/null || true
e2e_never '[[ "$(e2e_output_geometry DUMMY1)" != "$smallest"+* ]]' 2 "the kept mode did not stay"
[ -z "$(copies)" ] || e2e_fail "still running after Keep: $(copies)"

# Revert: the mode goes back and the watcher ends.
xrandr --output DUMMY1 --mode "${before%%+*}"
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 5 || e2e_fail "DUMMY1 did not go back"
start_and_switch revert
xdotool windowfocus --sync "$confirmation" key Return
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 3 ||
  e2e_fail "Revert did not set the mode back: $(xrandr | grep DUMMY1)"
e2e_wait_for '[ -z "$(watchers)" ]' 5 || e2e_fail "the watcher stayed after Revert: $(watchers)"
kill -TERM "$app"
wait "$app" 2>/dev/null || true
e2e_wait_for '[ -z "$(copies)" ]' 5 || e2e_fail "still running after the quit: $(copies)"

e2e_log "PASS"
