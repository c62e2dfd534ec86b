#!/usr/bin/env bash
# The main road on real displays: a private Xorg with two dummy outputs (the
# second with a monitor's EDID) and a tray host. Through the tray icon's menu,
# by keyboard: a safe mode of the second display is applied and stays; a mode
# the monitor does not advertise is applied, left unconfirmed and set back
# after 15 seconds; "Copy Display Information" puts the display's text on the
# clipboard.
#
# Exits 77 (skipped) only when Xorg or its dummy driver cannot be run here.
#
# Usage: menu_mode_switch.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
source "$here/lib/xorg.bash"

program=${1:?usage: $0 path/to/lumetra}

e2e_start_in_tray_with_monitor "$program"
app=$E2E_LAST_PID
icon=$E2E_ICON

# Opens the menu with a click on the icon and waits until it shows, painted.
open_menu() {
  local before
  before=$(e2e_search --onlyvisible --class lumetra 2>/dev/null | wc -l)
  xdotool mousemove --window "$icon" 5 5 click 1
  e2e_wait_for "[ \$(e2e_search --onlyvisible --class lumetra 2>/dev/null | wc -l) -gt $before ]" 10 ||
    e2e_fail "the menu did not open"
  e2e_menu_ready "the menu did not open"
}

# Down keys from "Detailed Information…" to the resolution at place $1: the
# display submenu lists Detailed Information…, Copy Display Information, a
# separator, then the resolutions.
downs_to_resolution() {
  local n=$(($1 + 2)) keys=()
  for ((i = 0; i < n; i++)); do keys+=(Down); done
  echo "${keys[@]}"
}

# Chooses "Apply" of the resolution of the second display.
apply_resolution() {
  local place
  place=$(e2e_resolution_place DUMMY1 "$1") || e2e_fail "DUMMY1 has no mode $1"
  open_menu
  # shellcheck disable=SC2046
  xdotool key --delay 120 Down Down Right $(downs_to_resolution "$place") Right Return
}

kill -0 "$app" 2>/dev/null || e2e_fail "the program ended: $(tail -20 "$E2E_TMP/lumetra.log")"

# A mode the monitor advertises: applied for good.
apply_resolution 1920x1080
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = 1920x1080+1024+0 ]' 10 ||
  e2e_fail "the safe mode was not applied: $(xrandr | grep DUMMY1)"
e2e_never '[ "$(e2e_output_geometry DUMMY1)" != 1920x1080+1024+0 ]' 2 "the safe mode did not stay"

# The smallest mode of the dummy's pool, which the monitor does not
# advertise: applied, then set back when nobody keeps it.
smallest=$(xrandr | sed -n '/^DUMMY1 /,/^[A-Z]/p' | sed -n 's/^ *\([0-9]*x[0-9]*\) .*/\1/p' |
  sort -t x -n -k1,1 -k2,2 | head -1)
apply_resolution "$smallest"
e2e_wait_for "e2e_output_geometry DUMMY1 | grep -q '^$smallest+'" 10 ||
  e2e_fail "the additional mode was not applied: $(xrandr | grep DUMMY1)"
e2e_never '[[ "$(e2e_output_geometry DUMMY1)" != "$smallest"+* ]]' 12 "the additional mode went back too early"
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = 1920x1080+1024+0 ]' 8 ||
  e2e_fail "the unconfirmed mode was not set back: $(xrandr | grep DUMMY1)"
# Its countdown window goes with it, a moment after the mode: until then the
# next menu would be counted against it.
e2e_wait_for '[ "$(e2e_search --onlyvisible --class lumetra 2>/dev/null | wc -l)" -le 1 ]' 10 ||
  e2e_fail "the countdown window stayed after its mode was set back"

# "Copy Display Information" of the second display.
open_menu
xdotool key --delay 120 Down Down Right Down Return
rate=$(e2e_output_rate DUMMY1 | sed -e '/\./s/0*$//' -e 's/\.$//')
expected=$(printf 'DELL U2419H\n1920 × 1080 · Millions (24 bit) · %s Hz' "$rate")
e2e_wait_for '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$expected" ]' 10 ||
  e2e_fail "the clipboard holds: $(xclip -o -selection clipboard 2>&1)"

e2e_log "PASS"
