#!/usr/bin/env bash
# The debug-log window opened from the real program's Help menu (in the
# settings window's menu bar; the welcome window, a dialog, has none): it
# shows the lines the start-up logged, and its own View menu's Hide Toolbar
# takes its toolbar away. The welcome window cannot be maximised, the log
# window can.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_start_to_welcome_window "$program"
welcome=$E2E_WELCOME
log_shown() { e2e_search --onlyvisible --name '^Debug Log$'; }

if e2e_allowed_actions "$welcome" | grep -q MAXIMIZE; then
  e2e_fail "the welcome window can be maximised: $(e2e_allowed_actions "$welcome" | tr '\n' ' ')"
fi
e2e_open_settings_from_welcome
# Help is the fifth menu of the window's menu bar; Debug Log its third item.
xdotool mousemove --window "$E2E_SETTINGS" 200 10 click 1
e2e_popup_ready lumetra "the Help menu did not open"
xdotool key Down Down Down Return
e2e_wait_for log_shown 10 || e2e_fail "the debug log did not open: $(tail -5 "$E2E_TMP/lumetra.log")"
window=$(log_shown | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || true
e2e_wait_painted "$window" || e2e_fail "the debug log was never painted"

# The window alone (kept in E2E_SHOTS when set), enlarged for the reader.
e2e_screen_shot "$window" debug-log.png
text=$(e2e_shot_text debug-log.png)
grep -q "Lumetra" <<<"$text" || e2e_fail "no start-up line in the window: $text"
grep -q "Save As" <<<"$text" || e2e_fail "no toolbar: $text"
e2e_allowed_actions "$window" | grep -q MAXIMIZE || e2e_fail "the debug log cannot be maximised"
e2e_has_menu_bar "$window" || e2e_fail "the debug log shows no menu bar"
if e2e_has_menu_bar "$welcome"; then e2e_fail "the welcome window shows a menu bar"; fi

# View, the third menu of the window's own menu bar: Hide Toolbar.
xdotool mousemove --window "$window" 95 10 click 1
e2e_popup_ready lumetra "the View menu did not open"
import -window root "$E2E_TMP/view-menu.png"
e2e_keep_shot view-menu.png
place=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/view-menu.png" - tsv 2>/dev/null |
  awk -F'\t' '$12 == "Hide" { print int($7 + $9 / 2), int($8 + $10 / 2); exit }')
[ -n "$place" ] || e2e_fail "no Hide Toolbar in the View menu: $(e2e_shot_text view-menu.png)"
xdotool mousemove ${place% *} ${place#* } click 1
e2e_wait_for '! e2e_popup_window lumetra' 10 || e2e_fail "the View menu stayed open"
no_toolbar() {
  e2e_screen_shot "$window" debug-log-no-toolbar.png
  ! e2e_shot_text debug-log-no-toolbar.png | grep -q "Save As"
}
e2e_wait_for no_toolbar 10 || e2e_fail "the toolbar is still shown: $(e2e_shot_text debug-log-no-toolbar.png)"
text=$(e2e_shot_text debug-log-no-toolbar.png)
grep -q "Lumetra" <<<"$text" || e2e_fail "the log went with the toolbar: $text"
e2e_log "PASS"
