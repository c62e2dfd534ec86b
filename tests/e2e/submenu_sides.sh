#!/usr/bin/env bash
# The status menu of the real program under Xvfb (1280x800) with the tray
# host at the right edge, at 11 and 14 points and in a dark palette, with
# three levels open from the keyboard: the display's submenu, and in it the
# resolution's (Apply, Details…, Add Favorite). Each submenu opens on the
# side its parent menu took, so the three stand side by side, right to left,
# and none covers another (About and Quit stay in sight). With the tray at
# the left edge, where there is room on the right, they open to the right
# as Qt opens submenus, the third clear of the first. With E2E_SHOTS set to a folder, a screenshot of each
# is kept.
#
# Usage: submenu_sides.sh path/to/lumetra
source "$(dirname "$0")/lib/x11.bash"
program=$1

menus() { e2e_shown_menus; }
# Whether the rectangles "x y width height" $1 and $2 share no pixel.
apart() {
  local x1 y1 w1 h1 x2 y2 w2 h2
  read -r x1 y1 w1 h1 _ <<<"$1"
  read -r x2 y2 w2 h2 _ <<<"$2"
  [ "$x1" -ge $((x2 + w2)) ] || [ "$x2" -ge $((x1 + w1)) ] ||
    [ "$y1" -ge $((y2 + h2)) ] || [ "$y2" -ge $((y1 + h1)) ]
}
# The line of menus() for a shown menu other than those whose ids are in $1.
new_menu() {
  local line
  while read -r line; do
    grep -qw "${line##* }" <<<"$1" || { echo "$line"; return 0; }
  done < <(menus)
  return 1
}
# Opens the menu, the display's submenu and the resolution's in it (the
# third row), and checks that the status menu lies under the tray icon, the
# third level clear of it, and by the right edge each level clear of the
# one before.
three_levels() {
  local side=$1 tag=$2 id
  local -a level
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  level[0]=$(menus)
  xdotool key --delay 150 Down Right
  e2e_wait_for 'new_menu "${level[*]}"' 10 || e2e_fail "$tag: the display's submenu did not open"
  level[1]=$(new_menu "${level[*]}")
  xdotool key --delay 150 Down Down Right
  e2e_wait_for 'new_menu "${level[*]}"' 10 || e2e_fail "$tag: the resolution's submenu did not open"
  level[2]=$(new_menu "${level[*]}")
  for id in $(menus | cut -d' ' -f5); do
    e2e_wait_painted "$id" || e2e_fail "$tag: a menu was never painted"
  done
  e2e_window_shot root "menus-$tag.png"
  # Each level as it is painted.
  for id in 0 1 2; do level[$id]=$(grep -w "${level[$id]##* }" < <(menus)); done
  local shown
  shown=$(printf '%s;' "${level[@]}")
  e2e_log "$tag: $shown"
  local icon_x X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_ICON")"
  icon_x=$X
  read -r X _ WIDTH _ <<<"${level[0]}"
  [ "$icon_x" -ge "$X" ] && [ "$icon_x" -lt $((X + WIDTH)) ] ||
    e2e_fail "$tag: the status menu is not under the tray icon at x $icon_x: $shown"
  apart "${level[0]}" "${level[2]}" || e2e_fail "$tag: the third level covers the first: $shown"
  # Opening to the left, a submenu touches its parent; Qt's own, opening to
  # the right, lies over its parent's border.
  if [ "$side" = right ]; then
    apart "${level[0]}" "${level[1]}" && apart "${level[1]}" "${level[2]}" ||
      e2e_fail "$tag: a submenu covers its parent: $shown"
  fi
  xdotool key Escape Escape Escape
  e2e_wait_for e2e_no_menu 10 || xdotool key Escape
  e2e_wait_for e2e_no_menu 10 || e2e_fail "$tag: the menus did not close"
}

run() {
  local side=$1 look=$2
  e2e_begin
  e2e_start_xvfb
  e2e_start_tray_host --align "$side"
  rm -f "$XDG_CONFIG_HOME/kdeglobals"
  case $look in
  dark) e2e_use_application_font 14 && e2e_use_dark_colours ;;
  *) e2e_use_application_font "$look" ;;
  esac
  e2e_skip_welcome
  e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
  three_levels "$side" "$side-$look"
  kill -TERM "$E2E_LAST_PID"
  wait "$E2E_LAST_PID" || e2e_fail "$side-$look: the program did not end cleanly"
}

# Each run in its own shell: its servers and folders go as it ends.
for run in "right 11" "right 14" "right dark" "left 14"; do
  (run $run) || exit $?
done
e2e_log "PASS"
