#!/usr/bin/env bash
# The welcome and settings windows of the real program under Xvfb with a tray
# host: the welcome window shows at the first start only and Return closes
# it; Ctrl+, and the status menu's Settings… open the one settings window;
# ticking "Open Lumetra at login" writes the autostart entry that starts this
# program, and unticking removes it.
source "$(dirname "$0")/lib/x11.bash"
program=$(realpath "$1")

e2e_begin
e2e_start_xvfb
e2e_start_tray_host

entry="$XDG_CONFIG_HOME/autostart/com.tesmer.lumetra.desktop"
welcome_shown() { e2e_search --onlyvisible --name '^Welcome to Lumetra$'; }
settings_shown() { e2e_search --onlyvisible --name '^General$'; }

e2e_start_in_tray "$E2E_TMP/first.log" "$program"
pid=$E2E_LAST_PID
e2e_wait_for welcome_shown 10 || e2e_fail "no welcome window at the first start"
welcome=$(welcome_shown | head -1)
e2e_wait_painted "$welcome" || e2e_fail "the welcome window was never painted"
e2e_window_shot "$welcome" welcome.png
text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/welcome.png" - 2>/dev/null | tr -s ' \n' ' ')
grep -q 'Welcome to Lumetra' <<<"$text" || e2e_fail "the welcome window reads: $text"
grep -q 'Shift' <<<"$text" || e2e_fail "the welcome window names no hot key: $text"
grep -q 'system tray' <<<"$text" || e2e_fail "the welcome window does not name the tray: $text"
if grep -qi 'menu bar' <<<"$text"; then e2e_fail "the welcome window reads: $text"; fi

# Ctrl+, is Settings… of every window's menu bar.
xdotool windowfocus --sync "$welcome" key ctrl+comma
e2e_wait_for settings_shown 10 || e2e_fail "Ctrl+, opened no settings window"
settings=$(settings_shown | head -1)
e2e_wait_painted "$settings" || e2e_fail "the settings window was never painted"
e2e_window_shot "$settings" settings.png
text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/settings.png" - 2>/dev/null | tr -s ' \n' ' ')
# The desktop-icon option is disabled: its grey caption is beyond OCR, its line is not.
for words in 'Open Lumetra at login' 'Include unsafe display modes' \
  'Desktop icon positions cannot be kept on this desktop'; do
  grep -q "$words" <<<"$text" || e2e_fail "the General pane lacks \"$words\": $text"
done
# No file manager to script here: no error, no other system's words.
if grep -qE 'Finder|macOS|Mac\b|could not be verified' <<<"$text"; then
  e2e_fail "the General pane reads: $text"
fi
# Without debugging mode and Alt, the toolbar has no Debug button.
if grep -q 'Debug' <<<"$text"; then e2e_fail "a Debug button without debugging mode: $text"; fi

# The toolbar's Updates button: the window grows to the pane, titled after it.
updates_shown() { e2e_search --onlyvisible --name '^Updates$'; }
eval "$(xdotool getwindowgeometry --shell "$settings")"
general_height=$HEIGHT
xdotool mousemove --window "$settings" 272 55 click 1
e2e_wait_for updates_shown 10 || e2e_fail "the Updates button did not switch panes"
e2e_wait_painted "$settings" || e2e_fail "the Updates pane was never painted"
eval "$(xdotool getwindowgeometry --shell "$settings")"
[ "$HEIGHT" -gt "$general_height" ] || e2e_fail "the Updates pane did not grow the window ($HEIGHT)"
e2e_window_shot "$settings" settings-updates.png
text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/settings-updates.png" - 2>/dev/null | tr -s ' \n' ' ')
# A build without a service says so; one with a service offers the check.
grep -qE 'Check for updates on launch|has no update service' <<<"$text" || e2e_fail "the Updates pane reads: $text"
xdotool windowfocus --sync "$settings" key ctrl+w
e2e_wait_for '! updates_shown' 10 || e2e_fail "Control-W did not close the settings window"

# Return is the welcome window's Get Started.
xdotool windowfocus --sync "$welcome" key Return
e2e_wait_for '! welcome_shown' 10 || e2e_fail "Return did not close the welcome window"

# Settings… is the fourth entry from the bottom of the status menu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Up Up Up Up Return
# It opens on the pane shown last; General is its first button.
e2e_wait_for updates_shown 10 || e2e_fail "Settings… opened no settings window on Updates"
settings=$(updates_shown | head -1)
xdotool mousemove --window "$settings" 207 55 click 1
e2e_wait_for settings_shown 10 || e2e_fail "the General button did not switch panes"
[ "$(settings_shown | wc -l)" -eq 1 ] || e2e_fail "more than one settings window"
e2e_wait_painted "$settings" || e2e_fail "the General pane was never painted"

# The first control of the pane takes the focus: Space ticks it.
[ ! -e "$entry" ] || e2e_fail "an autostart entry before the box was ticked"
xdotool windowfocus --sync "$settings" key space
e2e_wait_for "[ -f '$entry' ]" 10 || e2e_fail "ticking wrote no autostart entry: $(tail -5 "$E2E_TMP/first.log")"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "\"$program\"" ] || e2e_fail "the entry starts $exec_line, not $program"
e2e_wait_painted "$settings" || e2e_fail "the ticked box was never painted"
e2e_window_shot "$settings" settings-on.png
xdotool windowfocus --sync "$settings" key space
e2e_wait_for "[ ! -e '$entry' ]" 10 || e2e_fail "unticking left the autostart entry"

kill -TERM "$pid"
wait "$pid" || e2e_fail "the first run did not end cleanly"

e2e_start_in_tray "$E2E_TMP/second.log" "$program"
e2e_never welcome_shown 3 "the welcome window opened again"
kill -TERM "$E2E_LAST_PID"
wait "$E2E_LAST_PID" || e2e_fail "the second run did not end cleanly"

# A first start with a 14-point application font: the welcome and settings
# windows grow until every word shows, and stay on the screen.
export XDG_CONFIG_HOME="$E2E_TMP/large-font/config" XDG_DATA_HOME="$E2E_TMP/large-font/data"
e2e_use_application_font 14
e2e_start_in_tray "$E2E_TMP/large.log" "$program"
e2e_wait_for welcome_shown 10 || e2e_fail "no welcome window with the larger font"
welcome=$(welcome_shown | head -1)
e2e_wait_painted "$welcome" || e2e_fail "the welcome window was never painted"
e2e_window_on_screen "$welcome"
text=$(e2e_window_text "$welcome" welcome-14pt.png | tr -s ' \n' ' ')
for words in 'Welcome to Lumetra' 'Shift'; do
  grep -q "$words" <<<"$text" || e2e_fail "at 14 points the welcome window lacks \"$words\": $text"
done
xdotool windowfocus --sync "$welcome" key ctrl+comma
e2e_wait_for settings_shown 10 || e2e_fail "Ctrl+, opened no settings window at 14 points"
settings=$(settings_shown | head -1)
e2e_wait_painted "$settings" || e2e_fail "the settings window was never painted"
e2e_window_on_screen "$settings"
text=$(e2e_window_text "$settings" settings-14pt.png | tr -s ' \n' ' ')
for words in 'Open Lumetra at login' 'Include unsafe display modes' 'supported'; do
  grep -q "$words" <<<"$text" || e2e_fail "at 14 points the General pane lacks \"$words\": $text"
done
e2e_log "PASS"
