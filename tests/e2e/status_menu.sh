#!/usr/bin/env bash
# The status menu of the real program: under Xvfb with a tray host, the tray
# icon shows; a click opens the menu, whose picture shows the display with
# its current resolution; Ctrl+Alt+Shift+K opens it too; Escape closes it.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_desktop

e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
pid=$E2E_LAST_PID
icon=$E2E_ICON
e2e_log "tray icon window $icon"

xdotool mousemove --window "$icon" 4 4 click 1
e2e_wait_for e2e_shown_menu 10 || e2e_fail "a click opened no menu"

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

kill -0 "$pid" || e2e_fail "the program ended: $(tail -5 "$E2E_TMP/lumetra.log")"
e2e_log "PASS"
