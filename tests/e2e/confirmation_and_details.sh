#!/usr/bin/env bash
# The switch confirmation and the details window of a mode on real displays:
# a private Xorg with two dummy outputs (the second with a monitor's EDID) and
# a tray host. A mode the monitor does not advertise, chosen from the tray
# icon's menu, shows "Confirm Display Resolution"; Return reverts at once; a
# second attempt left alone reverts after 15 seconds. "Details…" of a mode
# opens its window, and a name typed there shows in the menu when it next
# opens. The details window opens again with a 14-point application font.
#
# Exits 77 (skipped) only when Xorg or its dummy driver cannot be run here.
# With E2E_SHOTS set to a folder, the screenshots are kept there.
#
# Usage: confirmation_and_details.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
source "$here/lib/xorg.bash"

program=${1:?usage: $0 path/to/lumetra}

# With debugging mode on, as the window's checks write to the debug log.
e2e_start_in_tray_with_monitor "$program" '<key>ShowDebugMenu</key>' '<true/>'
app=$E2E_LAST_PID

open_menu() {
  xdotool mousemove --window "$E2E_ICON" 5 5 click 1
  e2e_menu_ready "the menu did not open"
}

# Opens the menu and walks by keyboard into the second display's submenu,
# down to the resolution $1 and into its actions ("Apply", "Details…").
to_resolution_actions() {
  local place keys=()
  place=$(e2e_resolution_place DUMMY1 "$1") || e2e_fail "DUMMY1 has no mode $1"
  for ((i = 0; i < place + 2; i++)); do keys+=(Down); done
  open_menu
  xdotool key --delay 120 Down Down Right "${keys[@]}" Right
}

window_named() { e2e_search --onlyvisible --name "$1" 2>/dev/null | head -1; }

press_in() {
  local window=$1; shift
  xdotool windowfocus --sync "$window" key --delay 80 "$@"
}

kill -0 "$app" 2>/dev/null || e2e_fail "the program ended: $(tail -20 "$E2E_TMP/lumetra.log")"
before=$(e2e_output_geometry DUMMY1)
smallest=$(xrandr | sed -n '/^DUMMY1 /,/^[A-Z]/p' | sed -n 's/^ *\([0-9]*x[0-9]*\) .*/\1/p' |
  sort -t x -n -k1,1 -k2,2 | head -1)

# An additional mode: the confirmation shows, and Return reverts at once.
to_resolution_actions "$smallest"
xdotool key Return
e2e_wait_for "e2e_output_geometry DUMMY1 | grep -q '^$smallest+'" 10 ||
  e2e_fail "the additional mode was not applied: $(xrandr | grep DUMMY1)"
e2e_wait_for 'window_named "Confirm Display Resolution"' 10 ||
  e2e_fail "no confirmation window: $(tail -20 "$E2E_TMP/lumetra.log")"
confirmation=$(window_named "Confirm Display Resolution")
# A dialog: no menu bar.
if e2e_has_menu_bar "$confirmation"; then e2e_fail "the confirmation shows a menu bar"; fi
e2e_wait_painted "$confirmation" || e2e_fail "the confirmation was never painted"
# Read once the countdown no longer runs: OCR may take seconds here.
e2e_window_shot "$confirmation" confirmation.png
press_in "$confirmation" Return
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 3 ||
  e2e_fail "Return did not revert: $(xrandr | grep DUMMY1)"
text=$(e2e_shot_text confirmation.png --psm 11)
grep -q "Keep Resolution" <<<"$text" || e2e_fail "the confirmation reads: $text"
# It says why in this system's words.
grep -q "does not report" <<<"$text" || e2e_fail "the confirmation gives no reason: $text"
if grep -qE "macOS|flagged" <<<"$text"; then e2e_fail "the confirmation reads: $text"; fi
e2e_wait_for '[ -z "$(window_named "Confirm Display Resolution")" ]' 3 ||
  e2e_fail "the confirmation stayed open"
# Its opening logged no control of unexpected height.
text=$(e2e_debug_log_text debug-log-confirmation.png)
grep -q "Debug\|Lumetra\|Display" <<<"$text" || e2e_fail "the debug log reads: $text"
if grep -qi "Invalid Control" <<<"$text"; then e2e_fail "the confirmation logged: $text"; fi

# Left alone, the second attempt reverts after 15 seconds.
to_resolution_actions "$smallest"
xdotool key Return
e2e_wait_for "e2e_output_geometry DUMMY1 | grep -q '^$smallest+'" 10 ||
  e2e_fail "the additional mode was not applied again: $(xrandr | grep DUMMY1)"
e2e_wait_for 'window_named "Confirm Display Resolution"' 10 || e2e_fail "no second confirmation"
e2e_never '[[ "$(e2e_output_geometry DUMMY1)" != "$smallest"+* ]]' 12 "the mode went back too early"
e2e_wait_for '[ "$(e2e_output_geometry DUMMY1)" = "$before" ]' 8 ||
  e2e_fail "the unconfirmed mode was not set back: $(xrandr | grep DUMMY1)"
e2e_wait_for '[ -z "$(window_named "Confirm Display Resolution")" ]' 3 ||
  e2e_fail "the confirmation stayed open after the revert"

# "Details…" of 1920x1080 from the menu; its window goes to $details. The
# program's log is $1.
open_details() {
  to_resolution_actions 1920x1080
  xdotool key --delay 120 Down Return
  e2e_wait_for 'window_named "DELL U2419H: 1920"' 10 ||
    e2e_fail "no details window: $(tail -20 "$1")"
  details=$(window_named "DELL U2419H: 1920")
  e2e_wait_painted "$details" || e2e_fail "the details window was never painted"
}

# "Details…" of 1920x1080: its window, and a name typed there.
open_details "$E2E_TMP/lumetra.log"
text=$(e2e_window_text "$details" details.png)
grep -q "Desktop size" <<<"$text" || e2e_fail "the details window reads: $text"
# A slip undone: the field goes back one whole text, not the whole typing.
press_in "$details" ctrl+a W o r k b e n c h x ctrl+z Return
e2e_wait_for 'grep -q ">Workbench<" "$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"' 5 ||
  e2e_fail "the name was not stored: $(tail -20 "$E2E_TMP/lumetra.log")"
e2e_wait_for 'e2e_window_text "$details" details-named.png | grep -q Workbench' 10 ||
  e2e_fail "the details window does not show the name: $(e2e_shot_text details-named.png --psm 11)"

# The next opening of the menu names the mode; the window is closed first,
# so that only the menu can show the name.
press_in "$details" ctrl+w
e2e_wait_for '[ -z "$(window_named "DELL U2419H: 1920")" ]' 5 || e2e_fail "the details window stayed open"
open_menu
xdotool key --delay 120 Down Down Right
e2e_wait_for 'e2e_window_text root menu-named.png | grep -q Workbench' 10 ||
  e2e_fail "the menu reads: $(e2e_shot_text menu-named.png --psm 11)"
xdotool key Escape Escape

# Again with a 14-point application font: the details window shows its
# captions whole and still opens on the screen.
kill -TERM "$app"
wait "$app" 2>/dev/null
e2e_use_application_font 14
e2e_start_in_tray "$E2E_TMP/large.log" "$program"
app=$E2E_LAST_PID
open_details "$E2E_TMP/large.log"
e2e_window_on_screen "$details"
text=$(e2e_window_text "$details" details-14pt.png)
grep -q "Name" <<<"$text" || e2e_fail "at 14 points the name's caption reads: $text"
# The list's longest captions, whole: their column grows with the font.
grep -q "Graphics acceleration" <<<"$text" || e2e_fail "at 14 points the list reads: $text"

e2e_log "PASS"
