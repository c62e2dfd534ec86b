#!/usr/bin/env bash
# The crash prompt and the bug-report form in the real program: a run killed
# with SIGKILL leaves its marker, so the next start shows the crash prompt
# (its heading read from the screen); Report opens the form in its crash
# style; "Contact Support…" in the status menu opens the plain form.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_desktop

# The id of a visible window of the program whose title begins with $1.
window_titled() {
  local w
  for w in $(xdotool search --onlyvisible --class lumetra 2>/dev/null); do
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "$1"* ]] && { echo "$w"; return 0; }
  done
  return 1
}

# Screenshot $1 of the window $2 (kept in E2E_SHOTS when set) and its text.
screen() {
  e2e_screen_shot "$2" "$1"
  tesseract "$E2E_TMP/$1" - 2>/dev/null | tr -s ' '
}

e2e_start_in_tray "$E2E_TMP/killed.log" "$program"
kill -KILL "$E2E_LAST_PID"
wait "$E2E_LAST_PID" || true

e2e_start_in_tray "$E2E_TMP/after-kill.log" "$program"
pid=$E2E_LAST_PID
e2e_wait_for "window_titled 'Report Crash'" 15 || e2e_fail "no crash prompt after the killed run"
prompt=$(window_titled "Report Crash")
sleep 1
text=$(screen prompt.png "$prompt")
grep -q "reported a crash last time" <<<"$text" ||
  e2e_fail "the prompt's heading is not on screen: $text"
grep -q "Lumetra 6" <<<"$text" || e2e_fail "the heading does not name the product: $text"
grep -q "application crash log" <<<"$text" || e2e_fail "the preview is not on screen: $text"
grep -q '\^0' <<<"$text" && e2e_fail "the unfilled heading shows: $text"

# Return presses Report, the default button.
xdotool windowfocus --sync "$prompt" key Return
e2e_wait_for "window_titled 'Submit Crash Logs'" 10 || e2e_fail "Report opened no crash-style form"
window_titled "Report Crash" >/dev/null && e2e_fail "the prompt stayed open after Report"
sleep 1
text=$(screen crash-form.png "$(window_titled 'Submit Crash Logs')")
grep -q "crashed last time it was used" <<<"$text" || e2e_fail "crash form heading: $text"
grep -q "Save Report" <<<"$text" || e2e_fail "the crash form has no Save Report: $text"
xdotool key --window "$(window_titled 'Submit Crash Logs')" ctrl+w || true
xdotool windowclose "$(window_titled 'Submit Crash Logs')" 2>/dev/null || true
e2e_wait_for "! window_titled 'Submit Crash Logs'" 10 || e2e_fail "the crash form did not close"

# Help and Support > Contact Support… of the status menu (its fourth entry,
# then the second of the submenu), twice: two windows.
for round in 1 2; do
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_wait_for e2e_shown_menu 10 || e2e_fail "a click opened no menu"
  sleep 0.5
  xdotool key --delay 120 Down Down Down Down Right Down Return
  e2e_wait_for "[ \$(xdotool search --onlyvisible --name '^Contact Support' | wc -l) -ge $round ]" 10 ||
    e2e_fail "Contact Support did not open: $(e2e_screen_text menu.png)"
done
sleep 1
text=$(screen contact-form.png "$(window_titled 'Contact Support')")
grep -q "Create a technical support ticket" <<<"$text" || e2e_fail "contact form heading: $text"
grep -q "Send Report" <<<"$text" || e2e_fail "the contact form has no Send Report: $text"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || e2e_fail "exit status $status: $(tail -5 "$E2E_TMP/after-kill.log")"
e2e_log "passed"
