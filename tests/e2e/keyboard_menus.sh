#!/usr/bin/env bash
# The menu bar of a document window opens from the keyboard, as its
# underlined letters promise: in Detailed Information, Alt+F opens File (its
# one entry, Close) and Alt+E opens Edit, under the window's own bar; Escape
# closes it, a second leaves the bar. Under a window manager, with the tray
# host.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_window_manager
e2e_start_tray_host
e2e_skip_welcome
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"

window_titled() { e2e_window_titled "$@"; }

# The id of the open drop-down menu of a menu bar.
dropdown() {
  local w
  for w in $(xdotool search --onlyvisible --class lumetra 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DROPDOWN_MENU && { echo "$w"; return 0; }
  done
  return 1
}
no_dropdown() { ! dropdown >/dev/null; }

# Where the content of the window $1 lies on the screen, inside any frame of
# the window manager: "x y width".
content_place() {
  xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *//p; s/^ *Absolute upper-left Y: *//p; s/^ *Width: *//p' |
    tr '\n' ' '
  echo
}

# Makes the window $1 the active one.
activate() {
  [ "$(xdotool getactivewindow)" = "$1" ] || xdotool windowactivate --sync "$1" 2>/dev/null || true
  e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $1 ]" 10 || e2e_fail "window $1 is not active"
}

# In the window $1 (for messages $2), Alt+$3 opens a menu below the
# window's top and within its width, whose place and height go to MENU_X and
# MENU_HEIGHT; Escape closes it and leaves the bar.
open_menu() {
  local window=$1 name=$2 key=$3 menu x y width menu_y
  activate "$window"
  xdotool key "alt+$key"
  e2e_wait_for dropdown 10 || e2e_fail "$name: Alt+${key^^} opened no menu"
  menu=$(dropdown)
  read -r MENU_X menu_y _ < <(content_place "$menu")
  read -r x y width < <(content_place "$window")
  [ "$MENU_X" -ge "$x" ] && [ "$MENU_X" -lt $((x + width)) ] && [ "$menu_y" -gt "$y" ] ||
    e2e_fail "$name: the menu at $MENU_X,$menu_y is not under the window at $x,$y"
  MENU_HEIGHT=$(xwininfo -id "$menu" | sed -n 's/^ *Height: *//p')
  e2e_window_shot "$menu" "$name-alt-$key.png"
  xdotool key Escape
  e2e_wait_for no_dropdown 10 || e2e_fail "$name: Escape left the menu open"
  # The second Escape leaves the bar for the window's controls.
  xdotool key Escape
}

# Alt+F opens File, the first menu, of one entry (Close); Alt+E opens Edit,
# right of it and many entries long.
expect_menus() {
  local file_x file_height
  open_menu "$1" "$2" f
  file_x=$MENU_X file_height=$MENU_HEIGHT
  open_menu "$1" "$2" e
  [ "$file_height" -lt 60 ] && [ "$MENU_X" -gt "$file_x" ] && [ "$MENU_HEIGHT" -gt $((4 * file_height)) ] ||
    e2e_fail "$2: Alt+F opened a menu ${file_height} high at x $file_x, Alt+E one $MENU_HEIGHT high at x $MENU_X"
  e2e_log "$2: Alt+F and Alt+E opened File and Edit"
}

# Detailed Information…, the first entry of the display's submenu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Right Return
e2e_wait_for "window_titled 'screen: Device'" 15 || e2e_fail "no information window: $(tail -5 "$E2E_TMP/lumetra.log")"
information=$(window_titled 'screen: Device')
expect_menus "$information" information

e2e_log "passed"
