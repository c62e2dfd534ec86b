#!/usr/bin/env bash
# The menu bar of every document window opens from the keyboard, as its
# underlined letters promise: in Detailed Information, Settings and Contact
# Support, Alt+F opens File (its one entry, Close), Alt+E opens Edit, and
# Alt+W and Alt+H open Window and Help, under the window's own bar; Alt+V
# opens View where the window has a toolbar, and Window > Minimize
# minimises Settings. Escape closes a menu and leaves the bar chosen,
# where Alt+F opens File again; a second Escape gives the keyboard back to
# the window's controls. In Contact Support the underlined letters of Edit's
# entries act on the field typed into: Select All, then Copy. Under a window
# manager, with the tray host.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_window_manager
e2e_start_tray_host
e2e_skip_welcome
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"

window_titled() { e2e_window_titled "$@"; }

# Where the content of the window $1 lies on the screen, inside any frame of
# the window manager: "x y width".
content_place() {
  xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *//p; s/^ *Absolute upper-left Y: *//p; s/^ *Width: *//p' |
    tr '\n' ' '
  echo
}

# The id of the open menu of the window $1's bar: a window of the program that
# bypasses the window manager, other than the tray icon, whose corner lies
# just under the window's top and within its width. A menu shown again is a
# new window that Qt no longer marks as a drop-down, so its place tells it.
menu_of() {
  local x y width w menu_x menu_y
  read -r x y width < <(content_place "$1")
  for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    [ "$w" = "$E2E_ICON" ] && continue
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    read -r menu_x menu_y _ < <(content_place "$w")
    [ "$menu_x" -ge "$x" ] && [ "$menu_x" -lt $((x + width)) ] &&
      [ "$menu_y" -gt "$y" ] && [ "$menu_y" -lt $((y + 80)) ] && { echo "$w"; return 0; }
  done
  return 1
}

# Makes the window $1 the active one.
activate() {
  [ "$(xdotool getactivewindow)" = "$1" ] || xdotool windowactivate --sync "$1" 2>/dev/null || true
  e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $1 ]" 10 || e2e_fail "window $1 is not active"
}

# In the window $1 (for messages $2), Alt+$3 opens a menu under the window's
# bar, whose place and height go to MENU_X and MENU_HEIGHT; Escape closes it.
# $4 names the screenshot, if one is wanted.
open_menu() {
  local window=$1 name=$2 key=$3 menu
  xdotool key "alt+$key"
  e2e_wait_for "menu_of $window" 10 || e2e_fail "$name: Alt+${key^^} opened no menu${5:+ $5}"
  menu=$(menu_of "$window")
  read -r MENU_X _ < <(content_place "$menu")
  MENU_HEIGHT=$(xwininfo -id "$menu" | sed -n 's/^ *Height: *//p')
  [ -n "${4:-}" ] && e2e_window_shot "$menu" "$4"
  xdotool key Escape
  e2e_wait_for "! menu_of $window" 10 || e2e_fail "$name: Escape left the menu open"
}

# Alt+F opens File, the first menu, of one entry (Close), also straight after
# Escape closed it and once a second Escape has left the bar; Alt+E opens
# Edit, right of it and many entries long.
expect_menus() {
  local window=$1 name=$2 file_x file_height
  activate "$window"
  e2e_wait_painted "$window" 15 || e2e_fail "$name was never painted"
  open_menu "$window" "$name" f "$name-alt-f.png"
  file_x=$MENU_X file_height=$MENU_HEIGHT
  open_menu "$window" "$name" f "" "the second time, with the bar still chosen"
  xdotool key Escape
  open_menu "$window" "$name" f "" "once Escape had left the bar"
  open_menu "$window" "$name" e "$name-alt-e.png"
  xdotool key Escape
  [ "$file_height" -lt 60 ] && [ "$MENU_X" -gt "$file_x" ] && [ "$MENU_HEIGHT" -gt $((4 * file_height)) ] ||
    e2e_fail "$name: Alt+F opened a menu ${file_height} high at x $file_x, Alt+E one $MENU_HEIGHT high at x $MENU_X"
  # Window and Help follow, each right of the one before.
  local edit_x=$MENU_X
  open_menu "$window" "$name" w "$name-alt-w.png"
  xdotool key Escape
  local window_x=$MENU_X
  open_menu "$window" "$name" h "$name-alt-h.png"
  xdotool key Escape
  [ "$window_x" -gt "$edit_x" ] && [ "$MENU_X" -gt "$window_x" ] ||
    e2e_fail "$name: Alt+E, Alt+W and Alt+H opened menus at x $edit_x, $window_x and $MENU_X"
  e2e_log "$name: Alt+F, Alt+E, Alt+W and Alt+H opened File, Edit, Window and Help"
}

# Detailed Information…, the first entry of the display's submenu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Right Return
e2e_wait_for "window_titled 'screen: Device'" 15 || e2e_fail "no information window: $(tail -5 "$E2E_TMP/lumetra.log")"
information=$(window_titled 'screen: Device')
expect_menus "$information" information
xdotool key ctrl+w
e2e_wait_for "! window_titled 'screen: Device'" 10 || e2e_fail "Control-W left the information window open"

# Settings…, the fourth entry from the bottom of the status menu, opens on
# its General pane.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Up Up Up Up Return
e2e_wait_for "window_titled General" 10 || e2e_fail "Settings… opened no settings window"
settings=$(window_titled General)
expect_menus "$settings" settings
# Settings has a toolbar, so View opens too, between Edit and Window.
open_menu "$settings" settings v settings-alt-v.png
xdotool key Escape
# Window > Minimize, the menu's first entry, minimises the window.
xdotool key alt+w
e2e_wait_for "menu_of $settings" 10 || e2e_fail "settings: Alt+W opened no menu"
xdotool key Return
e2e_wait_for "xprop -id $settings WM_STATE | grep -q Iconic" 10 ||
  e2e_fail "settings: Window > Minimize left the window $(xprop -id "$settings" WM_STATE)"
e2e_log "settings: Window > Minimize minimised it"
xdotool windowactivate --sync "$settings" 2>/dev/null || true
activate "$settings"
xdotool key ctrl+w
e2e_wait_for "! window_titled General" 10 || e2e_fail "Control-W left the settings window open"

# Help and Support > Contact Support… of the status menu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Right Down Return
e2e_wait_for "window_titled 'Contact Support'" 10 || e2e_fail "Contact Support did not open"
form=$(window_titled 'Contact Support')
# What is typed into the message before and after the menus goes there;
# Edit's Select All (A) and Copy (C), chosen by their letters, copy it.
activate "$form"
e2e_wait_painted "$form" 15 || e2e_fail "Contact Support was never painted"
# X delivers the click, the focus and the keys in order.
xdotool mousemove --window "$form" 338 380 click 1
xdotool type --delay 20 "Ada"
expect_menus "$form" contact-support
xdotool type --delay 20 " Lovelace"
xdotool key alt+e
e2e_wait_for "menu_of $form" 10 || e2e_fail "contact-support: Alt+E opened no menu"
xdotool key a
e2e_wait_for "! menu_of $form" 10 || e2e_fail "contact-support: A chose nothing in Edit"
xdotool key alt+e
e2e_wait_for "menu_of $form" 10 || e2e_fail "contact-support: Alt+E opened no menu"
xdotool key c
e2e_wait_for '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "Ada Lovelace" ]' 10 ||
  e2e_fail "Select All and Copy by their letters copied '$(xclip -o -selection clipboard 2>/dev/null)'"
e2e_screen_shot "$form" contact-support-typed.png

e2e_log "passed"
