#!/usr/bin/env bash
# The program against a local stand-in for the maker's web service that
# refuses the report Contact Support sends (it answers no POST, with an HTML
# error page): the box that says the report failed to be submitted gives the
# status the server refused it with, never the page's markup, and offers
# Save Report…, which saves the report the user typed into the file they
# name. The box again with a 14-point font in a dark palette.
# The tests' copy of the program, which has the stand-in's address.
program=${LUMETRA_SERVICE_PROGRAM:-$1}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
printf '<?xml version="1.0" encoding="UTF-8"?>\n<announcements/>\n' >"$E2E_TMP/reply.xml"
e2e_local_service "$program" "$E2E_TMP/reply.xml"
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"

window_titled() { e2e_window_titled "$@"; }
# The box of the failed send, by its header as OCR reads the screen ($1
# e2e_dark_shot_text in a dark palette).
failure_box() {
  local w read_text=${1:-e2e_shot_text}
  for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "Contact Support"* ]] && continue
    [ "$w" = "$E2E_ICON" ] && continue
    e2e_screen_shot "$w" box.png 2>/dev/null && "$read_text" box.png | grep -q "failed to be submitted" &&
      { echo "$w"; return 0; }
  done
  return 1
}

# Help and Support > Contact Support… of the status menu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Right Down Return
e2e_wait_for "window_titled 'Contact Support'" 10 || e2e_fail "Contact Support did not open"
form=$(window_titled 'Contact Support')
e2e_wait_painted "$form" 15 || e2e_fail "Contact Support was never painted"
# X delivers the clicks, the focus and the keys in order: the e-mail address,
# the message, then Send Report at the bottom right.
xdotool mousemove --window "$form" 350 160 click 1
xdotool type --delay 20 "ada@example.org"
xdotool mousemove --window "$form" 338 380 click 1
xdotool type --delay 20 "The screen goes dark after the switch."
eval "$(xdotool getwindowgeometry --shell "$form")"
xdotool mousemove "$((X + WIDTH - 80))" "$((Y + HEIGHT - 38))" click 1

e2e_wait_for failure_box 60 || e2e_fail "no box said the report was not sent: $(tail -5 "$E2E_TMP/lumetra.log")"
box=$(failure_box)
e2e_wait_painted "$box" || e2e_fail "the box was never painted"
e2e_screen_shot "$box" report-not-sent.png
text=$(e2e_shot_text report-not-sent.png --psm 11)
for expected in "Report failed to be submitted!" "Save Report" "refused the report" "error 501"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the box lacks \"$expected\": $text"
done
for markup in "DOCTYPE" "<" ">" "Error code" "&#"; do
  grep -qF "$markup" <<<"$text" && e2e_fail "the box shows the server's page (\"$markup\"): $text"
done

# Save Report… opens the save panel, named for the report; a name typed there
# and Return save it. The button is found where OCR reads its first word.
read -r save_x save_y < <(e2e_word_position report-not-sent.png Save) || true
[ -n "$save_y" ] || e2e_fail "no Save Report button reads in the box: $text"
xdotool mousemove --window "$box" "$save_x" "$save_y" click 1
saved="$E2E_TMP/kept-report.txt"
panel_shown() {
  local w
  for w in $(e2e_search --onlyvisible --class lumetra 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null | grep -qi 'save' && ! [[ "$(xdotool getwindowname "$w")" == "Contact Support"* ]] &&
      { echo "$w"; return 0; }
  done
  return 1
}
e2e_wait_for panel_shown 10 || e2e_fail "Save Report… opened no save panel: $(e2e_screen_text screen.png)"
panel=$(panel_shown)
xdotool windowfocus --sync "$panel" key ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
e2e_wait_for "[ -s '$saved' ]" 10 || e2e_fail "the report was not saved"
grep -q "ada@example.org" "$saved" && grep -q "The screen goes dark after the switch." "$saved" ||
  e2e_fail "the saved report lacks what was typed: $(head -c 400 "$saved")"
e2e_wait_for "window_titled 'Contact Support'" 5 || e2e_fail "the form closed"

# With a 14-point font in a dark palette: the form, filled in from the
# keyboard (the name has it first, the e-mail address next), then Send Report
# where OCR reads it.
e2e_quit_program
e2e_use_application_font 14
e2e_use_dark_colours
e2e_start_in_tray "$E2E_TMP/large.log" "$program"
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Right Down Return
e2e_wait_for "window_titled 'Contact Support'" 10 || e2e_fail "Contact Support did not open at 14 points"
form=$(window_titled 'Contact Support')
e2e_wait_painted "$form" 15 || e2e_fail "Contact Support was never painted at 14 points"
xdotool windowfocus --sync "$form" key Tab
xdotool type --delay 20 "ada@example.org"
e2e_screen_shot "$form" large-form.png
read -r send_x send_y < <(e2e_word_position large-form.png Send dark) || true
[ -n "$send_y" ] || e2e_fail "no Send Report button reads in the form at 14 points"
xdotool mousemove --window "$form" "$send_x" "$send_y" click 1
e2e_wait_for "failure_box e2e_dark_shot_text" 60 || e2e_fail "no box at 14 points said the report was not sent: $(tail -5 "$E2E_TMP/large.log")"
box=$(failure_box e2e_dark_shot_text)
e2e_wait_painted "$box" || e2e_fail "the box was never painted at 14 points"
e2e_window_on_screen "$box"
e2e_screen_shot "$box" report-not-sent-14pt-dark.png
[ "$(e2e_shot_lightness report-not-sent-14pt-dark.png)" -lt 40 ] || e2e_fail "the box is not dark"
text=$(e2e_dark_shot_text report-not-sent-14pt-dark.png)
for expected in "Report failed to be submitted!" "refused the report" "error 501"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "at 14 points the box lacks \"$expected\": $text"
done
e2e_log "passed"
