#!/usr/bin/env bash
# A mode the monitor does not advertise goes back even when the program does
# not live to revert it: on a private Xorg with two dummy outputs (the second
# with a monitor's EDID) and a tray host, the mode is applied from the tray
# icon's menu, and the program is killed, or crashes, while its confirmation
# counts down. The previous mode is back within 2 seconds, and nothing of the
# program runs any more. Keep and Revert end the watcher that guards the
# mode, and a kept mode stays after the program's end. A program stopped
# (SIGSTOP, as a hung one) during the countdown does not keep the mode either:
# it is back within 2 seconds of the deadline, and once the program runs
# again its confirmation is gone and its menu shows the mode that is set.
# Nor does one whose watcher was killed during the countdown before it
# stopped: a new watcher took over at once, until the same deadline.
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

window_named() { e2e_search --onlyvisible --name "$1" 2>/dev/null | head -1; }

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
  # The countdown starts as the mode is set.
  applied=$(now_ms)
  e2e_wait_for 'window_named "Confirm Display Resolution"' 10 ||
    e2e_fail "no confirmation ($1): $(tail -20 "$E2E_TMP/$1.log")"
  confirmation=$(window_named "Confirm Display Resolution")
  e2e_wait_for '[ -n "$(watchers)" ]' 5 || e2e_fail "no watcher guards the mode ($1)"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits up to $2 seconds for DUMMY1's previous mode, which must be back within
# 2 seconds of the time $1 (ms), after $3; the variable late holds how long
# after $1 it was.
mode_back_within_2s_of() {
  e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' "$2" ||
    e2e_fail "the mode was not set back after $3: $(xrandr | grep DUMMY1)"
  late=$(($(now_ms) - $1))
  [ "$late" -le 2000 ] || e2e_fail "the mode went back $late ms after $3"
}

# A run ended by a signal during the countdown: the mode is back within
# 2 seconds of it, without any start of the program.
for signal in KILL SEGV ABRT; do
  start_and_switch "$signal"
  e2e_never '[[ "$(e2e_output_geometry DUMMY1)" != "$smallest"+* ]]' 1 "the mode went back before the $signal"
  kill "-$signal" "$app"
  sent=$(now_ms)
  wait "$app" 2>/dev/null || true
  mode_back_within_2s_of "$sent" 5 "SIG$signal"
  e2e_wait_for '[ -z "$(copies)" ]' 2 || e2e_fail "still running after SIG$signal: $(copies)"
  # Settled: the next start has nothing to replay.
  [ ! -e "$record" ] || e2e_fail "the record stayed after SIG$signal: $(cat "$record")"
  e2e_log "SIG$signal: the mode was back after $late ms"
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

# The program's visible windows, by id and title.
shown_windows() {
  local w
  for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    printf '%s %s\n' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)"
  done | sort
}

# Stopped during the countdown: the watcher sets the mode back at the
# deadline by itself. The display starts at a mode of its own, so that the
# menu tells it from the other display's.
xrandr --output DUMMY1 --mode 1920x1080
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = 1920x1080+1024+0 ]' 5 ||
  e2e_fail "DUMMY1 did not take 1920x1080"
before=$(e2e_output_geometry DUMMY1)
rm -rf "$crash"
start_and_switch stop
deadline=$((applied + 15000))
kill -STOP "$app"
e2e_never '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 12 "the mode went back long before the deadline"
mode_back_within_2s_of "$deadline" 8 "the deadline, the program stopped"
e2e_wait_for '[ -z "$(watchers)" ]' 5 || e2e_fail "the watcher stayed after its revert: $(watchers)"
[ ! -e "$record" ] || e2e_fail "the record stayed after the watcher's revert: $(cat "$record")"
e2e_log "stopped: the mode was back $late ms after the deadline"

# Running again: the confirmation closes without setting anything again and
# without a box; the menu shows the display at the mode that is set.
kill -CONT "$app"
e2e_wait_for '[ -z "$(window_named "Confirm Display Resolution")" ]' 5 ||
  e2e_fail "the confirmation stayed after the program ran again"
e2e_never '[ "$(e2e_output_geometry DUMMY1)" != "$before" ]' 2 "the mode changed after the program ran again"
kill -0 "$app" 2>/dev/null || e2e_fail "the program ended: $(tail -20 "$E2E_TMP/stop.log")"
icon_only="$E2E_ICON $(xdotool getwindowname "$E2E_ICON")"
[ "$(shown_windows)" = "$icon_only" ] || e2e_fail "a window shows after the stop: $(shown_windows)"
xdotool mousemove --window "$E2E_ICON" 5 5 click 1
e2e_menu_ready "the menu did not open after the stop"
e2e_screen_shot "$(e2e_popup_window "$E2E_CLASS")" menu-after-stop.png
text=$(e2e_shot_text menu-after-stop.png)
grep -Eq '1920 ?[x×X] ?1080' <<<"$text" || e2e_fail "the menu does not show 1920 × 1080: $text"
! grep -Eq "${smallest%x*} ?[x×X] ?${smallest#*x}" <<<"$text" ||
  e2e_fail "the menu still shows $smallest: $text"
xdotool key Escape
kill -TERM "$app"
wait "$app" 2>/dev/null || true
e2e_wait_for '[ -z "$(copies)" ]' 5 || e2e_fail "still running after the quit: $(copies)"

# The watcher killed during the countdown, then the program stopped.
start_and_switch lost-watcher
deadline=$((applied + 15000))
first=$(watchers)
kill -KILL $first
e2e_wait_for '[ -n "$(watchers)" ] && [ "$(watchers)" != "$first" ]' 5 ||
  e2e_fail "no new watcher after the first was killed: $(tail -5 "$E2E_TMP/lost-watcher.log")"
kill -STOP "$app"
e2e_never '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 8 "the mode went back long before the deadline"
mode_back_within_2s_of "$deadline" 10 "the deadline, the watcher lost and the program stopped"
e2e_wait_for '[ -z "$(watchers)" ]' 5 || e2e_fail "the new watcher stayed after its revert: $(watchers)"
[ ! -e "$record" ] || e2e_fail "the record stayed after the new watcher's revert: $(cat "$record")"
e2e_log "watcher lost, then stopped: the mode was back $late ms after the deadline"
kill -CONT "$app"
e2e_wait_for '[ -z "$(window_named "Confirm Display Resolution")" ]' 5 ||
  e2e_fail "the confirmation stayed after the program ran again"
kill -TERM "$app"
wait "$app" 2>/dev/null || true
e2e_wait_for '[ -z "$(copies)" ]' 5 || e2e_fail "still running after the quit: $(copies)"

e2e_log "PASS"
