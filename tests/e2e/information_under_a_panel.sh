#!/usr/bin/env bash
# At 14 points the information window is taller than the free area a 32-pixel
# panel along the top leaves on a 1024x768 screen (Xvfb with openbox, the tray
# host setting its strut). Opened again and again from the real program's
# menu, it lies each time with its frame inside the free area, as tall as the
# area and of one size every time, its buttons and both lists shown; once
# more in a dark palette. Everything runs on one processor. With E2E_SHOTS set to a folder, the screenshots are
# kept there.
#
# Usage: information_under_a_panel.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
program=$(realpath "${1:?usage: $0 path/to/lumetra}")
openings=${E2E_OPENINGS:-12}

export E2E_SCREEN=1024x768x24
e2e_begin
# The X server, the window manager and the program share one processor, as
# on a small machine: the window manager's answers come late, and a placement
# that lets a late answer stand shows.
taskset -cp "$(($$ % $(nproc)))" $$ >/dev/null || e2e_log "everything runs on every processor"
e2e_start_xvfb
e2e_start_window_manager
e2e_start_top_panel

titled() { e2e_search --onlyvisible --name "$1" 2>/dev/null | head -1; }
open_information() {
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 150 Down Right Return
  e2e_wait_for "titled ': Device'" 10 || e2e_fail "$1: no information window: $(tail -5 "$log")"
  information=$(titled ': Device')
  e2e_wait_painted "$information" || e2e_fail "$1: the information window was never painted"
}
must_fit() {
  local left top right bottom
  read -r left top right bottom <<<"$(e2e_outer_frame "$information")"
  [ "$left" -ge 0 ] && [ "$top" -ge 32 ] && [ "$right" -le 1024 ] && [ "$bottom" -le 768 ] ||
    e2e_fail "$1: the frame spans x $left to $right, y $top to $bottom, outside the free area y 32 to 768"
  [ $((bottom - top)) -eq 736 ] || e2e_fail "$1: the frame is $((bottom - top)) high, not the free area's 736"
}
# The words $3... shown in the screenshot $1 of the window, read as $2
# says ("dark" for light text on a dark window); the buttons are read in the
# window's bottom 80 pixels too, where they belong.
must_show() {
  local text shot=$1 prepare=()
  e2e_window_shot "$information" "$shot"
  # Light on dark made dark on light, as OCR expects.
  [ "$2" != dark ] || prepare=(-colorspace Gray -negate -threshold 50%)
  convert "$E2E_TMP/$shot" "${prepare[@]}" "$E2E_TMP/read-$shot"
  convert "$E2E_TMP/read-$shot" -gravity South -crop 0x80+0+0 +repage "$E2E_TMP/bottom-$shot"
  text="$(e2e_shot_text "read-$shot" --psm 11) $(e2e_shot_text "bottom-$shot" --psm 6)"
  shift 2
  for word in "$@"; do
    grep -qF "$word" <<<"$text" || e2e_fail "$shot: the window does not show \"$word\": $text"
  done
}
both_tabs() {
  local tag=$1 look=${2:-}
  must_show "information-device-$tag.png" "$look" "Show Details" "Current Resolution Info" "Serial number"
  # The device's fields: their list, shorter than designed, above the buttons.
  local place
  place=$(e2e_word_position "information-device-$tag.png" Details "$look")
  [ -n "$place" ] || e2e_fail "$tag: no \"Show Details\" to press"
  xdotool mousemove --window "$information" ${place% *} ${place#* } click 1
  e2e_wait_painted "$information" || e2e_fail "$tag: the fields were never painted"
  must_show "information-fields-$tag.png" "$look" "Hide Details" "Current Resolution Info" "Unknown"
  xdotool windowfocus --sync "$information" key ctrl+Tab
  e2e_wait_for "titled ': Available Modes'" 10 || e2e_fail "$tag: Ctrl+Tab did not show the modes"
  e2e_wait_painted "$information" || e2e_fail "$tag: the modes were never painted"
  must_fit "$tag, the modes"
  must_show "information-modes-$tag.png" "$look" "Details" "Refresh rate" "Aspect ratio" "pixels"
}
close_information() {
  xdotool windowfocus --sync "$information" key ctrl+w
  e2e_wait_for "[ -z \"\$(titled ': ')\" ]" 10 || e2e_fail "$1: Ctrl+W left the information window open"
}

e2e_use_application_font 14
e2e_skip_welcome
log=$E2E_TMP/lumetra.log
e2e_start_in_tray "$log" "$program"
pid=$E2E_LAST_PID
first=""
for ((opening = 1; opening <= openings; opening++)); do
  open_information "opening $opening"
  must_fit "opening $opening"
  size=$(e2e_content_of "$information" | cut -d' ' -f3,4)
  [ -n "$first" ] || first=$size
  [ "$size" = "$first" ] ||
    e2e_fail "opening $opening: the window is $size, the first opening's was $first"
  [ "$opening" -gt 1 ] || both_tabs 14pt
  close_information "opening $opening"
done
kill -TERM "$pid"
wait "$pid" || e2e_fail "the program did not end cleanly"

# In a dark palette, once.
e2e_use_dark_colours
e2e_start_in_tray "$log" "$program"
pid=$E2E_LAST_PID
open_information "dark"
must_fit "dark"
both_tabs 14pt-dark dark
close_information "dark"
kill -TERM "$pid"
wait "$pid" || e2e_fail "the program did not end cleanly in the dark palette"
e2e_log "PASS: $openings openings at $first"
