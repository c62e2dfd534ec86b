#!/usr/bin/env bash
# Two of the program's windows under a real window manager: the welcome
# window, then Contact Support opened from the Help menu (of the settings
# window's menu bar: the welcome window, a dialog, has none). The Window menu
# of the second lists it first, then the welcome window, and not the floating
# Version History opened from its Help menu; Control-W closes the front one
# and leaves the other open.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_start_to_welcome_window "$program"
welcome=$E2E_WELCOME
welcome_shown() { e2e_welcome_shown; }
support_shown() { e2e_search --onlyvisible --name '^Contact Support'; }

e2e_open_settings_from_welcome
# Help is the fifth menu of the window's menu bar; Contact Support its second item.
xdotool mousemove --window "$E2E_SETTINGS" 200 10 click 1
e2e_popup_ready lumetra "the Help menu did not open"
xdotool key Down Down Return
e2e_wait_for support_shown 10 || e2e_fail "Contact Support did not open"
support=$(support_shown | head -1)
e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $support ]" 10 || e2e_fail "Contact Support is not active"

# Version History, the fourth item of the form's Help menu: a floating
# window, left out of the Window menu.
history_shown() { e2e_search --onlyvisible --name '^Version History$'; }
xdotool mousemove --window "$support" 200 10 click 1
e2e_popup_ready lumetra "the form's Help menu did not open"
xdotool key Down Down Down Down Return
e2e_wait_for history_shown 10 || e2e_fail "Version History did not open"
e2e_wait_painted "$(history_shown | head -1)" || e2e_fail "the version history was never painted"
e2e_screen_shot "$(history_shown | head -1)" version-history.png
xdotool windowactivate --sync "$support" 2>/dev/null || true
e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $support ]" 10 || e2e_fail "Contact Support is not active again"

# Room for the whole menu bar, then the Window menu (the fourth).
xdotool windowsize --sync "$support" 420 200
e2e_wait_painted "$support" || e2e_fail "Contact Support was never painted at its new size"
xdotool mousemove --window "$support" 150 10 click 1
e2e_popup_ready lumetra "the Window menu did not open"
# The menu lies below the Window title; read it alone, enlarged.
import -window root "$E2E_TMP/window-menu.png"
# The open menu with its symbols, drawn as the menu bar is prepared.
e2e_keep_shot window-menu.png
eval "$(xdotool getwindowgeometry --shell "$support")"
import_crop="$E2E_TMP/window-menu-crop.png"
convert "$E2E_TMP/window-menu.png" -crop "260x150+$((X + 110))+$((Y + 18))" -resize 300% "$import_crop"
text=$(OMP_THREAD_LIMIT=1 tesseract "$import_crop" - 2>/dev/null)
order=$(grep -oE 'Contact Support|Welcome to Lumetra' <<<"$text")
[ "$(head -1 <<<"$order")" = "Contact Support" ] || e2e_fail "the front window is not listed first: $text"
[ "$(sed -n 2p <<<"$order")" = "Welcome to Lumetra" ] || e2e_fail "the welcome window is not listed second: $text"
grep -q "Version History" <<<"$text" && e2e_fail "the floating Version History is listed: $text"
xdotool key Escape
e2e_wait_for '! e2e_popup_window lumetra' 10 || e2e_fail "Escape left the Window menu open"

xdotool key ctrl+w
e2e_wait_for "e2e_window_gone $support" 10 || e2e_fail "Control-W did not close the front window"
welcome_shown >/dev/null || e2e_fail "Control-W closed the welcome window as well"
support_shown >/dev/null && e2e_fail "Control-W did not close the front window"
e2e_log "PASS"
