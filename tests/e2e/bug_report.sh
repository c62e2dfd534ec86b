#!/usr/bin/env bash
# The crash prompt and the bug-report form in the real program: a run killed
# with SIGKILL leaves its marker, so the next start shows the crash prompt
# (its heading read from the screen); Report opens the form in its crash
# style; "Contact Support…" in the status menu opens the plain form. Closing a
# form that holds typed text asks Save / Don't Save / Cancel, and the end of
# the session ends the program even with that question open. With a 14-point
# application font the prompt and the form show their whole texts.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_desktop

window_titled() { e2e_window_titled "$@"; }

# Screenshot $1 of the window $2 (kept in E2E_SHOTS when set) and its text.
screen() {
  e2e_screen_shot "$2" "$1"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/$1" - 2>/dev/null | tr -s ' '
}

# A run killed with SIGKILL, then the next start, which offers the crash
# prompt: its process id goes to pid, the prompt to prompt. $1 names the
# runs' logs apart.
crash_and_restart() {
  e2e_start_in_tray "$E2E_TMP/killed$1.log" "$program"
  kill -KILL "$E2E_LAST_PID"
  wait "$E2E_LAST_PID" || true
  e2e_start_in_tray "$E2E_TMP/after-kill$1.log" "$program"
  pid=$E2E_LAST_PID
  e2e_wait_for "window_titled 'Report Crash'" 15 || e2e_fail "no crash prompt after the killed run$1"
  prompt=$(window_titled "Report Crash")
  e2e_wait_painted "$prompt" || e2e_fail "the crash prompt was never painted$1"
}

crash_and_restart ""
text=$(screen prompt.png "$prompt")
grep -q "reported a crash last time" <<<"$text" ||
  e2e_fail "the prompt's heading is not on screen: $text"
grep -q "Lumetra 6" <<<"$text" || e2e_fail "the heading does not name the product: $text"
grep -q "application crash log" <<<"$text" || e2e_fail "the preview is not on screen: $text"
grep -q '\^0' <<<"$text" && e2e_fail "the unfilled heading shows: $text"

# Return presses Report, the default button.
xdotool windowfocus --sync "$prompt" key Return
e2e_wait_for "window_titled 'Submit Crash Logs'" 10 || e2e_fail "Report opened no crash-style form"
e2e_wait_for "e2e_window_gone $prompt" 10 || e2e_fail "the prompt stayed open after Report"
crash_form=$(window_titled 'Submit Crash Logs')
e2e_wait_painted "$crash_form" || e2e_fail "the crash form was never painted"
text=$(screen crash-form.png "$crash_form")
grep -q "crashed last time it was used" <<<"$text" || e2e_fail "crash form heading: $text"
grep -q "Save Report" <<<"$text" || e2e_fail "the crash form has no Save Report: $text"
xdotool windowfocus --sync "$crash_form" key ctrl+w
e2e_wait_for "e2e_window_gone $crash_form" 10 || e2e_fail "the crash form did not close"

# The contact form's controls: the pencil beside Name opens the contacts
# picker, whose one card (the account's full name) fills Name; Edit > Find >
# Find (Control-F) in the message opens its find panel, where Return selects
# the next match.
exercise_form() {
  local form own_name panel text
  form=$(window_titled 'Contact Support')
  own_name=$(getent passwd "$(id -u)" | cut -d: -f5 | cut -d, -f1)
  picker_shown() {
    local w
    for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
      [ "$w" = "$E2E_ICON" ] || [ "$w" = "$form" ] && continue
      [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "Contact Support"* ]] && continue
      echo "$w"
      return 0
    done
    return 1
  }
  xdotool mousemove --window "$form" 567 138 click 1
  e2e_wait_for picker_shown 10 || e2e_fail "the pencil opened no contacts picker"
  e2e_wait_painted "$(picker_shown)" || e2e_fail "the contacts picker was never painted"
  text=$(screen picker.png "$(picker_shown)")
  if [ -n "$own_name" ]; then
    grep -qF "$own_name" <<<"$text" || e2e_fail "the picker does not offer '$own_name': $text"
    xdotool key Down Return
    e2e_wait_for '! picker_shown' 10 || e2e_fail "the picker stayed open after a choice"
    e2e_wait_for 'screen filled-form.png "$form" | grep -qF "$own_name"' 10 ||
      e2e_fail "the chosen card did not fill Name: $(e2e_shot_text filled-form.png)"
  else
    xdotool key Escape
    e2e_wait_for '! picker_shown' 10 || e2e_fail "the picker stayed open after Escape"
  fi

  # X delivers the click, the focus and the keys in order.
  xdotool mousemove --window "$form" 338 380 click 1
  xdotool windowfocus --sync "$form"
  xdotool type --delay 20 "screen goes dark after the switch"
  xdotool key ctrl+f
  e2e_wait_for "e2e_search --onlyvisible --name '^Find$'" 10 || e2e_fail "Control-F opened no find panel"
  panel=$(e2e_search --onlyvisible --name '^Find$' | head -1)
  xdotool windowfocus --sync "$panel"
  xdotool type --delay 20 "dark"
  xdotool key Return
  e2e_wait_painted "$panel" || e2e_fail "the find panel was never painted"
  e2e_screen_shot "$panel" find-panel.png
  text=$(e2e_shot_text find-panel.png)
  grep -q "Next" <<<"$text" && grep -q "Previous" <<<"$text" ||
    e2e_fail "the find panel has no Next and Previous: $text"
  # Back in the message, Edit > Copy (Control-C) copies the selected match.
  xdotool windowfocus --sync "$form" key ctrl+c
  e2e_wait_for '[ "$(xclip -o -selection clipboard 2>/dev/null)" = dark ]' 5 ||
    e2e_fail "Return in the find panel did not select the match: '$(xclip -o -selection clipboard 2>/dev/null)'"
}

# The contact form, painted: its heading reads (it gathers the system
# profile meanwhile, with a busy indicator).
contact_form_reads() {
  screen contact-form.png "$(window_titled 'Contact Support' | head -1)" | grep -q "technical support"
}

# Help and Support > Contact Support… of the status menu (its fourth entry,
# then the second of the submenu), twice: two windows.
for round in 1 2; do
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Down Down Down Down Right Down Return
  e2e_wait_for "[ \$(e2e_search --onlyvisible --name '^Contact Support' | wc -l) -ge $round ]" 10 ||
    e2e_fail "Contact Support did not open: $(e2e_screen_text menu.png)"
  # While it is the only form.
  if [ "$round" -eq 1 ]; then
    e2e_wait_for contact_form_reads 20 || e2e_fail "the contact form never read: $(e2e_shot_text contact-form.png)"
    exercise_form
  fi
done
e2e_wait_for contact_form_reads 20 || e2e_fail "the contact form never read: $(e2e_shot_text contact-form.png)"
text=$(screen contact-form.png "$(window_titled 'Contact Support')")
grep -q "Create a technical support ticket" <<<"$text" || e2e_fail "contact form heading: $text"
# A build without a service greys Send Report (which OCR cannot read) and
# says why above the fields.
grep -qE "Send Report|has no support service" <<<"$text" ||
  e2e_fail "the contact form has no Send Report and says nothing of it: $text"

# Control-W closes the empty form at once; the one holding the typed message
# asks first. With that question open, the end of the session still ends the
# program, at once and cleanly.
window_titled 'Contact Support' >/dev/null || e2e_fail "no contact form is left"
# The second form, opened last, is the empty one.
empty=$(e2e_search --onlyvisible --name '^Contact Support' | tail -1)
xdotool windowactivate --sync "$empty" 2>/dev/null || true
xdotool windowfocus --sync "$empty" key ctrl+w
# It hides at once and its window goes a little later: the searches below
# wait until it has gone.
e2e_wait_for "e2e_window_gone $empty" 10 || e2e_fail "Control-W did not close the empty form without asking"
form=$(window_titled 'Contact Support')
# The find panel the first form opened is still up; it is no question.
find_panel=
for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
  [ "$w" = "$E2E_ICON" ] || [ "$w" = "$form" ] && continue
  [ "$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^WIDTH=//p')" -ge 200 ] && find_panel=$w
done
xdotool windowfocus --sync "$form" key ctrl+w
question() {
  local w
  for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    [ "$w" = "$E2E_ICON" ] || [ "$w" = "$form" ] || [ "$w" = "$find_panel" ] && continue
    [ "$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^WIDTH=//p')" -ge 200 ] && {
      echo "$w"
      return 0
    }
  done
  return 1
}
e2e_wait_for question 10 || e2e_fail "closing the typed form asked nothing"
e2e_wait_painted "$(question)" || e2e_fail "the question was never painted"
text=$(screen save-question.png "$(question)")
grep -q "Do you want to save the report you typed?" <<<"$text" || e2e_fail "the question reads: $text"
for button in "Save" "Don't Save" "Cancel"; do
  grep -qF "$button" <<<"$text" || e2e_fail "the question has no $button: $text"
done
window_titled 'Contact Support' >/dev/null || e2e_fail "the form closed before the answer"

kill -TERM "$pid"
status=0
timeout 10 tail --pid="$pid" -f /dev/null || e2e_fail "the program was still running 10 s after SIGTERM"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || e2e_fail "exit status $status: $(tail -5 "$E2E_TMP/after-kill.log")"

# Once more with a 14-point application font: the crash prompt and the
# crash-style form grow until their whole texts show, and stay on the screen.
e2e_use_application_font 14
crash_and_restart " at 14 points"
e2e_window_on_screen "$prompt"
text=$(screen prompt-14pt.png "$prompt" | tr -s ' \n' ' ')
for words in "reported a crash last time it was run. Would you like to report this crash?" \
  "we may not be able to isolate and fix it!" "Show Debug Log" "Ignore"; do
  grep -qF "$words" <<<"$text" || e2e_fail "at 14 points the crash prompt lacks \"$words\": $text"
done
xdotool windowfocus --sync "$prompt" key Return
e2e_wait_for "window_titled 'Submit Crash Logs'" 10 || e2e_fail "Report opened no form at 14 points"
e2e_wait_for "e2e_window_gone $prompt" 10 || e2e_fail "the prompt stayed open after Report at 14 points"
form=$(window_titled 'Submit Crash Logs')
e2e_wait_painted "$form" || e2e_fail "the crash form was never painted at 14 points"
e2e_window_on_screen "$form"
text=$(screen crash-form-14pt.png "$form" | tr -s ' \n' ' ')
for words in "crashed last time it was used." "pass the file on yourself." \
  "Attach anonymous system information" "View Crash Log" "Save Report" "Steps to reproduce:"; do
  grep -qF "$words" <<<"$text" || e2e_fail "at 14 points the crash form lacks \"$words\": $text"
done
kill -TERM "$pid"
wait "$pid" || e2e_fail "the run at 14 points did not end cleanly"
e2e_log "passed"
