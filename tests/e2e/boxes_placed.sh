#!/usr/bin/env bash
# The About window and a message box (Lumetra Help… finding no web browser)
# of the real program under Xvfb with openbox and a tray host, each opened
# five times at an 11- and at a 14-point application font: every time it
# opens centred on the screen's free area, as it is sized for its text, not
# where the window manager would put a window of its own (the top left
# corner). With E2E_SHOTS set to a folder, a screenshot of each is kept.
#
# Usage: boxes_placed.sh path/to/lumetra
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_window_manager
e2e_start_tray_host

# The program's shown window other than its tray icon and its menus.
shown_window() {
  local id width
  for id in $(e2e_search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$E2E_ICON" ] && continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && continue
    width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ -n "$width" ] && [ "$width" -ge 200 ] && { echo "$id"; return 0; }
  done
  return 1
}
# Opens what the status menu's keys $2... choose, as the $1th time; the
# window must open centred, stay so once painted, and close with Return or
# Escape ($close).
open_centred() {
  local what=$1 time=$2 window
  shift 2
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 "$@"
  e2e_wait_for shown_window 10 || e2e_fail "$font pt: $what opened no window: $(tail -5 "$log")"
  window=$(shown_window)
  e2e_wait_painted "$window" || e2e_fail "$font pt: $what was never painted"
  e2e_centred "$window" ||
    e2e_fail "$font pt, opening $time: $what opened at $(e2e_content_of "$window"), not centred"
  [ "$time" -gt 1 ] || e2e_screen_shot "$window" "$what-$font.png"
  xdotool windowfocus --sync "$window" key "$close"
  e2e_wait_for '! shown_window' 10 || e2e_fail "$font pt: $close did not close $what"
}

for font in 11 14; do
  e2e_use_application_font "$font"
  e2e_skip_welcome
  log="$E2E_TMP/lumetra-$font.log"
  e2e_start_in_tray "$log" "$program"
  pid=$E2E_LAST_PID
  for time in 1 2 3 4 5; do
    # From no entry, Up selects the last (Quit); one more reaches About.
    close=Escape open_centred about "$time" Up Up Return
    # Help and Support (the fourth entry) > Lumetra Help… (the first).
    close=Return open_centred help-box "$time" Down Down Down Down Right Return
  done
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$font pt: the program did not end cleanly"
done
e2e_log "PASS"
