#!/usr/bin/env bash
# A storm of display changes on real displays: a private Xorg with three
# dummy outputs side by side, openbox and a tray host on the first. The welcome
# window, moved onto the second display, stays where it is while that
# display is switched back and forth between 1024x768 and 800x600 as fast as
# xrandr goes; left at 800x600, the window is fitted into what is left of
# the display. During the storm the tray icon's menu opens at each click.
#
# Exits 77 (skipped) only when Xorg, its dummy driver or openbox cannot be
# run here. With E2E_SHOTS set to a folder, the window's screenshot is kept
# there.
#
# Usage: display_storm.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
source "$here/lib/xorg.bash"

program=${1:?usage: $0 path/to/lumetra}

e2e_begin
e2e_start_xorg_dummy
e2e_enable_output DUMMY0 1024x768 0 0
e2e_enable_output DUMMY1 1024x768 1024 0
# A third to the right keeps the screen's size whatever DUMMY1 shows.
e2e_enable_output DUMMY2 1024x768 2048 0
xrandr --addmode DUMMY1 800x600 || e2e_fail "cannot give DUMMY1 800x600"
e2e_start_window_manager
e2e_start_tray_host
# A first start: the welcome window opens.
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
app=$E2E_LAST_PID
e2e_wait_for e2e_welcome_shown 20 || e2e_fail "no welcome window: $(tail -5 "$E2E_TMP/lumetra.log")"
welcome=$(e2e_welcome_shown | head -1)
e2e_wait_painted "$welcome" || e2e_fail "the welcome window was never painted"

# Whether the window's frame lies inside the rectangle "left top right bottom".
frame_inside() {
  local left top right bottom
  read -r left top right bottom <<<"$(e2e_outer_frame "$welcome")"
  [ "$left" -ge "$2" ] && [ "$top" -ge "$3" ] && [ "$right" -le "$4" ] && [ "$bottom" -le "$5" ]
}
# Near the right edge of the second display at 1024x768, past where it ends
# at 800x600.
read -r left top right bottom <<<"$(e2e_outer_frame "$welcome")"
xdotool windowmove --sync "$welcome" $((2048 - (right - left) - 20)) 40
e2e_wait_for "frame_inside $welcome 1024 0 2048 768" 10 ||
  e2e_fail "the welcome window did not move onto DUMMY1: $(e2e_outer_frame "$welcome")"
frame_inside "$welcome" 1024 0 1824 600 && e2e_fail "the welcome window fits DUMMY1 at 800x600 already"

storm() {
  while [ ! -e "$E2E_TMP/calm" ]; do
    xrandr --output DUMMY1 --mode 800x600 && xrandr --output DUMMY1 --mode 1024x768 ||
      e2e_fail "xrandr could not switch DUMMY1"
  done
  xrandr --output DUMMY1 --mode 800x600
  touch "$E2E_TMP/stormed"
}
storm &
storm_pid=$!
E2E_PIDS+=("$storm_pid")

# The menu opens during the storm, click after click, and closes again.
for opening in 1 2 3; do
  xdotool mousemove --window "$E2E_ICON" 5 5 click 1
  e2e_menu_ready "click $opening during the storm opened no menu"
  xdotool key Escape
  e2e_wait_for e2e_no_menu 10 || e2e_fail "Escape left the menu of click $opening open"
done
touch "$E2E_TMP/calm"
e2e_wait_for "[ -e $E2E_TMP/stormed ]" 30 || e2e_fail "the storm did not end"
kill -0 "$app" 2>/dev/null || e2e_fail "the program ended: $(tail -20 "$E2E_TMP/lumetra.log")"

# A plain xrandr would have the server probe its outputs, which tells every
# client of a change again.
e2e_wait_for "frame_inside $welcome 1024 0 1824 600" 10 ||
  e2e_fail "the welcome window at $(e2e_outer_frame "$welcome") was not fitted into DUMMY1 at 800x600"
xrandr --current | grep -q "^DUMMY1 connected 800x600+1024+0" ||
  e2e_fail "DUMMY1 was left at $(xrandr --current | grep '^DUMMY1')"
e2e_wait_painted "$welcome" || e2e_fail "the welcome window was not painted again"
e2e_window_shot "$welcome" "display-storm.png"

kill -TERM "$app"
wait "$app" || e2e_fail "the program did not end cleanly"
e2e_log "PASS"
