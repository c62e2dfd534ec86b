#!/usr/bin/env bash
# The settings window's Debug pane in the real program under Xvfb with a tray
# host: with debugging mode stored as on, the toolbar has a Debug button,
# which shows the advanced pane with its tabs. On its Web tab the proxy
# address typed in is stored as typed, and a slip is undone one text back.
source "$(dirname "$0")/lib/x11.bash"
program=$(realpath "$1")

e2e_begin
e2e_start_desktop '<key>ShowDebugMenu</key>' '<true/>'

titled() { e2e_search --onlyvisible --name "^$1\$"; }
# The centre of the word $2 in the screenshot $E2E_TMP/$1, as "x y".
word_centre() {
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/$1" - tsv 2>/dev/null |
    awk -F'\t' -v w="$2" '$12 == w { print int($7 + $9 / 2), int($8 + $10 / 2); exit }'
}

e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
pid=$E2E_LAST_PID
# Settings… is the fourth entry from the bottom of the status menu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Up Up Up Up Return
e2e_wait_for "titled General" 10 || e2e_fail "Settings… opened no settings window: $(e2e_screen_text menu.png)"
settings=$(titled General | head -1)
e2e_wait_painted "$settings" || e2e_fail "the settings window was never painted"
e2e_window_shot "$settings" settings-general.png
place=$(word_centre settings-general.png Debug)
[ -n "$place" ] || e2e_fail "no Debug button: $(e2e_shot_text settings-general.png)"
xdotool mousemove --window "$settings" ${place% *} ${place#* } click 1
e2e_wait_for "titled Debug" 10 || e2e_fail "the Debug button did not switch panes"
e2e_wait_painted "$settings" || e2e_fail "the Debug pane was never painted"
text=$(e2e_window_text "$settings" settings-debug.png)
for tab in General Errors Debugging Web; do
  grep -qF "$tab" <<<"$text" || e2e_fail "the Debug pane lacks the tab \"$tab\": $text"
done
# A copy not sold through a store has no store tab.
if grep -qF 'Store' <<<"$text"; then e2e_fail "the Debug pane has a store tab: $text"; fi
grep -qiE 'search field|as you type' <<<"$text" || e2e_fail "the Debug pane's first tab reads: $text"

# Web tab: switch the proxy on and type an address, with a slip undone. The
# program takes the clicks and keys in the order they are sent.
click_word() {
  local place
  place=$(word_centre "$1" "$2")
  [ -n "$place" ] || e2e_fail "no \"$2\" in $1: $(e2e_shot_text "$1")"
  xdotool mousemove --window "$settings" $((${place% *} + ${3:-0})) ${place#* } click 1
}
click_word settings-debug.png Web
web_tab_shown() {
  e2e_window_shot "$settings" settings-web.png
  [ -n "$(word_centre settings-web.png Enable)" ]
}
e2e_wait_for web_tab_shown 10 || e2e_fail "the Web tab did not show: $(e2e_shot_text settings-web.png)"
click_word settings-web.png Enable
click_word settings-web.png Address: 100
xdotool type --delay 60 proxy.examplex
xdotool key ctrl+z
plist="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
e2e_wait_for "grep -q '>proxy.example<' '$plist'" 5 ||
  e2e_fail "the address was not stored as typed: $(grep -A1 ProxyAddress "$plist")"
# OCR misreads text inside a field's frame: the stored value above is the
# check, the picture is for the reader.
e2e_window_shot "$settings" settings-web-proxy.png

kill -TERM "$pid"
wait "$pid" || e2e_fail "the program did not end cleanly"
e2e_log "PASS"
