#!/usr/bin/env bash
# The status menu of the real program: under Xvfb with a tray host, the tray
# icon shows; a click opens the menu, whose picture shows the display with
# its current resolution; Ctrl+Alt+Shift+K opens it too; Escape closes it.
# Display Tools finds the desktop's programs among the desktop entries of a
# private XDG_DATA_DIRS: a stand-in display-settings entry starts its
# program; with no colour program the item is off and its tooltip says what
# would provide one; once the stand-in is removed, its item is off too.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_desktop

# The only installed program: a stand-in for ARandR that notes its start.
export XDG_DATA_DIRS="$E2E_TMP/share"
mkdir -p "$XDG_DATA_DIRS/applications" "$E2E_TMP/bin"
cat >"$E2E_TMP/bin/display-settings" <<'SH'
#!/bin/sh
printf '%s\n' "$@" >"$0.ran"
SH
chmod +x "$E2E_TMP/bin/display-settings"
printf '[Desktop Entry]\nType=Application\nName=ARandR\nExec="%s" --from-menu %%U\n' \
  "$E2E_TMP/bin/display-settings" >"$XDG_DATA_DIRS/applications/arandr.desktop"

e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
pid=$E2E_LAST_PID
icon=$E2E_ICON
e2e_log "tray icon window $icon"

xdotool mousemove --window "$icon" 4 4 click 1
e2e_menu_ready

# The first entry is the display with its current resolution (Xvfb's 1280 × 800).
text=$(e2e_screen_text menu.png)
grep -Eq '1280 ?[x×X] ?800' <<<"$text" || e2e_fail "the menu does not show 1280 × 800: $text"
grep -q 'Quit' <<<"$text" || e2e_fail "the menu does not show its entries: $text"

xdotool key Escape
e2e_wait_for e2e_no_menu 10 || e2e_fail "Escape did not close the menu"

# The closed menu's window goes before the program has left it, and a press
# while a menu is still open is ignored: a user would press again.
opened=false
for attempt in 1 2 3; do
  xdotool key ctrl+alt+shift+k
  e2e_wait_for e2e_shown_menu 4 && { opened=true; break; }
done
$opened || e2e_fail "Ctrl+Alt+Shift+K opened no menu"
xdotool key Escape
e2e_wait_for e2e_no_menu 10 || e2e_fail "Escape did not close the menu opened by the shortcut"

# The screenshot $E2E_TMP/$1 with light grey (off items) made dark for OCR.
darkened() {
  convert "$E2E_TMP/$1" -colorspace Gray -level 60%,100% "$E2E_TMP/dark-$1"
  echo "$E2E_TMP/dark-$1"
}
# The centre of the words "$2 $3" that OCR finds in the screenshot $E2E_TMP/$1.
words_centre() {
  OMP_THREAD_LIMIT=1 tesseract "$(darkened "$1")" - tsv 2>/dev/null | awk -F'\t' -v a="$2" -v b="$3" '
    index($12, b) == 1 && last == a { print int(x + w / 2), int(y + h / 2); found = 1; exit }
    { last = $12; x = $7; y = $8; w = $9; h = $10 }
    END { exit !found }'
}

# Display Tools: the display, then the tools' submenu, its first enabled item
# highlighted.
open_tools() {
  xdotool mousemove --window "$icon" 4 4 click 1
  e2e_menu_ready
  local menu
  menu=$(e2e_shown_menu)
  xdotool key --delay 150 Down Down Right
  e2e_wait_for "tools_menu | grep -qv ' $menu\$'" 10 || e2e_fail "no tools submenu opened"
  e2e_wait_painted "$(tools_menu | cut -d' ' -f4)" || e2e_fail "the tools submenu was never painted"
}
close_menus() {
  xdotool mousemove --window "$icon" 4 4 key Escape Escape
  e2e_wait_for e2e_no_menu 5 || xdotool key Escape
  e2e_wait_for e2e_no_menu 5 || e2e_fail "the menu did not close"
}
# The tools' submenu: the shown menu window furthest left ("x y width id").
tools_menu() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW best=""
  for id in $(e2e_search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$icon" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$HEIGHT" -gt 60 ] || continue
    if [ -z "$best" ] || [ "$X" -lt "${best%% *}" ]; then best="$X $Y $WIDTH $id"; fi
  done
  [ -n "$best" ] && echo "$best"
}
# A shown tooltip of the program: a visible window of it lower than a menu.
tooltip_shown() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW
  for id in $(e2e_search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$icon" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$HEIGHT" -le 60 ] && [ "$WIDTH" -gt 20 ] && { echo "$id"; return 0; }
  done
  return 1
}
# Points at the submenu's item $2 (0 the first) and reads the screen with its
# tooltip; a row is as high as the distance between the two export items.
tooltip_text() {
  local x y width cx cy ex ey
  read -r x y width _ < <(tools_menu) || e2e_fail "no tools submenu"
  read -r cx cy < <(words_centre "$1" Copy All) || e2e_fail "no Copy All item in $1"
  read -r ex ey < <(words_centre "$1" Export All) || e2e_fail "no Export All item in $1"
  xdotool mousemove $((x + width / 2)) $((y + 2 + (ey - cy) * $2 + (ey - cy) / 2))
  e2e_wait_for tooltip_shown 10 || e2e_fail "pointing at item $2 showed no tooltip"
  e2e_wait_painted "$(tooltip_shown)" || e2e_fail "the tooltip was never painted"
  e2e_window_shot root "tooltip-$1"
  e2e_shot_text "tooltip-$1"
}

open_tools
e2e_window_shot root tools.png
text=$(OMP_THREAD_LIMIT=1 tesseract "$(darkened tools.png)" - 2>/dev/null)
# The items off and the highlighted one are checked through what they do below.
grep -q "Restore Color Settings" <<<"$text" || e2e_fail "Display Tools reads: $text"
for old in ColorSync "Displays Settings"; do
  ! grep -q "$old" <<<"$text" || e2e_fail "Display Tools still says $old: $text"
done
# An item without a program says what would provide one.
text=$(tooltip_text tools.png 1)
grep -q "No color settings program is installed" <<<"$text" ||
  e2e_fail "the off item has no tooltip saying why: $text"
close_menus
# The first item starts the stand-in, with the entry's arguments.
open_tools
xdotool key Return
e2e_wait_for '[ -f "$E2E_TMP/bin/display-settings.ran" ]' 10 ||
  e2e_fail "Display Settings did not start the installed program"
[ "$(cat "$E2E_TMP/bin/display-settings.ran")" = "--from-menu" ] ||
  e2e_fail "the program got: $(cat "$E2E_TMP/bin/display-settings.ran")"
e2e_wait_for e2e_no_menu 10 || close_menus

# Removed, its item is off at the next opening and says why.
rm "$XDG_DATA_DIRS/applications/arandr.desktop" "$E2E_TMP/bin/display-settings.ran"
open_tools
e2e_window_shot root tools-none.png
text=$(tooltip_text tools-none.png 0)
grep -q "No display settings program is installed" <<<"$text" ||
  e2e_fail "the off Display Settings item says: $text"
close_menus

kill -0 "$pid" || e2e_fail "the program ended: $(tail -5 "$E2E_TMP/lumetra.log")"
e2e_log "PASS"
