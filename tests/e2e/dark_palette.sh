#!/usr/bin/env bash
# The real program under a dark desktop colour scheme with a 14-point font:
# the crash prompt, the crash report form, Contact Support and Version
# History draw light text on their dark background, their boxes are dark
# too, and the hint of an empty box reads. Text drawn dark on the dark window
# would vanish from the thresholded screenshot that OCR reads.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_use_application_font 14
e2e_use_dark_colours
e2e_start_desktop

window_titled() { e2e_window_titled "$@"; }

# Whether the text $1 holds each further argument.
reads_all() {
  local text=$1 phrase
  shift
  for phrase in "$@"; do grep -qF "$phrase" <<<"$text" || return 1; done
}
# Screenshot $1 of the window $2; fails unless the window is dark and OCR
# reads each further argument in its light text.
dark_window_reads() {
  local shot=$1 window=$2 text lightness
  shift 2
  # Once painted: a window still blank reads nothing.
  e2e_wait_for "e2e_screen_shot $window $shot && [ \$(e2e_shot_lightness $shot) -lt 40 ] && \
    [ -n \"\$(e2e_dark_shot_text $shot | tr -d '[:space:]')\" ]" 15 ||
    e2e_fail "$shot: the window is not dark (lightness $(e2e_shot_lightness "$shot"))"
  # A page shows once its trial away from the main thread has ended.
  local phrases=("$@")
  e2e_wait_for 'e2e_screen_shot "$window" "$shot" && text=$(e2e_dark_shot_text "$shot") &&
    reads_all "$text" "${phrases[@]}"' 20 || true
  for phrase in "$@"; do
    grep -qF "$phrase" <<<"$text" || e2e_fail "$shot: \"$phrase\" does not read: $text"
  done
}

# A killed run, so that the next start offers the crash prompt.
e2e_start_in_tray "$E2E_TMP/killed.log" "$program"
kill -KILL "$E2E_LAST_PID"
wait "$E2E_LAST_PID" || true
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
e2e_wait_for "window_titled 'Report Crash'" 15 || e2e_fail "no crash prompt after the killed run"
prompt=$(window_titled "Report Crash")
dark_window_reads crash-prompt.png "$prompt" "reported a crash" "exact steps" "crash log"

xdotool windowfocus --sync "$prompt" key Return
e2e_wait_for "window_titled 'Submit Crash Logs'" 10 || e2e_fail "Report opened no crash form"
e2e_wait_for "e2e_window_gone $prompt" 10 || e2e_fail "the crash prompt stayed open after Report"
form=$(window_titled 'Submit Crash Logs')
dark_window_reads crash-form.png "$form" "crashed last time"
xdotool windowfocus --sync "$form" key ctrl+w
e2e_wait_for "e2e_window_gone $form" 10 || e2e_fail "the crash form did not close"

# Help and Support > Contact Support… of the status menu.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Right Down Return
e2e_wait_for "window_titled 'Contact Support'" 10 || e2e_fail "Contact Support did not open"
# The hints in the empty fields read too (the focused one's caret may hide
# a letter of its hint).
form=$(window_titled 'Contact Support')
dark_window_reads contact-support.png "$form" "technical support" \
  "name@example.com" "brief description of the problem"
xdotool windowfocus --sync "$form" key ctrl+w
e2e_wait_for "e2e_window_gone $form" 10 || e2e_fail "Control-W did not close Contact Support"

# Help and Support > Release Notes… opens the version history.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Right Down Down Return
e2e_wait_for "window_titled 'Version History'" 10 || e2e_fail "Version History did not open"
history=$(window_titled 'Version History')
dark_window_reads version-history.png "$history" "Version 6.0.2" "first release"
# Escape closes it.
xdotool windowfocus --sync "$history" key Escape
e2e_wait_for "! window_titled 'Version History'" 10 || e2e_fail "Escape left Version History open"
e2e_log "passed"
