#!/usr/bin/env bash
# On a 1024x600 screen under a 32-pixel top panel (Xvfb with openbox, the
# tray host setting its strut), the information window on both tabs and the
# settings window on its General and Debug panes each lie with their frame
# inside the free area, at the default font, at 14 points and at 14 points in
# a dark palette: a pane switch that needs more room than the area gives
# scrolls its pane, up and down only, since the screen has the room beside
# it. On a 640x480 screen under that panel the welcome window of a first
# start does the same at each of these. With E2E_SHOTS set to a folder, the
# screenshots are kept there.
#
# Usage: windows_on_a_small_screen.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${E2E_SCREEN:-}" ]; then
  for screen in 1024x600x24 640x480x24; do
    E2E_SCREEN=$screen bash "$0" "$@" || exit $?
  done
  exit 0
fi
source "$here/lib/x11.bash"
program=$(realpath "${1:?usage: $0 path/to/lumetra}")
screen=${E2E_SCREEN%x*}
screen_width=${screen%x*} screen_height=${screen#*x}

e2e_begin
e2e_start_xvfb
e2e_start_window_manager
e2e_start_top_panel

titled() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# The centre of the word $2 in the screenshot $E2E_TMP/$1, as "x y".
word_centre() {
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/$1" - tsv 2>/dev/null |
    awk -F'\t' -v w="$2" '$12 == w { print int($7 + $9 / 2), int($8 + $10 / 2); exit }'
}
fits() {
  local left top right bottom
  read -r left top right bottom <<<"$(e2e_outer_frame "$1")"
  [ "$left" -ge 0 ] && [ "$top" -ge 32 ] && [ "$right" -le "$screen_width" ] && [ "$bottom" -le "$screen_height" ]
}
must_fit() {
  fits "$1" || e2e_fail "$2: the frame spans $(e2e_outer_frame "$1") (left top right bottom), outside 0 32 $screen_width $screen_height"
}
# Fails when the window $1's page scrolls sideways while the screen has the
# room to show it whole beside a bar; its screenshot is $2.
must_not_scroll_sideways() {
  local left top right bottom
  read -r left top right bottom <<<"$(e2e_outer_frame "$1")"
  [ "$(e2e_page_scrolling "$1" "$2")" != sideways ] || [ $((right - left + 16)) -gt "$screen_width" ] ||
    e2e_fail "$3: the page scrolls sideways in a frame $((right - left)) wide on a screen $screen_width wide"
}
round() {
  local tag=$1 window place
  e2e_start_in_tray "$E2E_TMP/lumetra-$tag.log" "$program"
  local pid=$E2E_LAST_PID
  # Settings… is the fourth entry from the bottom of the status menu.
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Up Up Up Up Return
  # It opens on the pane shown last.
  e2e_wait_for "titled '^(General|Debug)$'" 10 || e2e_fail "$tag: Settings… opened no settings window"
  window=$(titled '^(General|Debug)$')
  e2e_wait_painted "$window" || e2e_fail "$tag: the settings window was never painted"
  must_fit "$window" "$tag, settings"
  if [ -n "$(titled '^General$')" ]; then
    must_not_scroll_sideways "$window" "settings-general-$tag.png" "$tag, settings"
    place=$(word_centre "settings-general-$tag.png" Debug)
    [ -n "$place" ] || e2e_fail "$tag: no Debug button: $(e2e_shot_text "settings-general-$tag.png")"
    xdotool mousemove --window "$window" ${place% *} ${place#* } click 1
    e2e_wait_for "titled '^Debug$'" 10 || e2e_fail "$tag: the Debug button did not switch panes"
  fi
  e2e_wait_painted "$window" || e2e_fail "$tag: the Debug pane was never painted"
  # The pane grows the window: it settles inside the free area.
  e2e_wait_for "fits $window" 10 || must_fit "$window" "$tag, the Debug pane"
  e2e_wait_frame_settled "$window" || e2e_fail "$tag: the Debug pane never settled"
  must_not_scroll_sideways "$window" "settings-debug-$tag.png" "$tag, the Debug pane"
  xdotool windowfocus --sync "$window" key ctrl+w
  e2e_wait_for "[ -z \"\$(titled '^Debug$')\" ]" 10 || e2e_fail "$tag: Ctrl+W left the settings window open"
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 150 Down Right Return
  e2e_wait_for "titled ': Device'" 10 || e2e_fail "$tag: no information window"
  window=$(titled ': Device')
  e2e_wait_painted "$window" || e2e_fail "$tag: the information window was never painted"
  must_fit "$window" "$tag, information"
  must_not_scroll_sideways "$window" "information-device-$tag.png" "$tag, information"
  xdotool windowfocus --sync "$window" key ctrl+Tab
  e2e_wait_for "titled ': Available Modes'" 10 || e2e_fail "$tag: Ctrl+Tab did not show the modes"
  e2e_wait_painted "$window" || e2e_fail "$tag: the modes were never painted"
  must_fit "$window" "$tag, modes"
  must_not_scroll_sideways "$window" "information-modes-$tag.png" "$tag, modes"
  xdotool windowfocus --sync "$window" key ctrl+w
  e2e_wait_for "[ -z \"\$(titled ': ')\" ]" 10 || e2e_fail "$tag: Ctrl+W left the information window open"

  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$tag: the program did not end cleanly"
}

# The welcome window of a first start, centred in the free area.
welcome_round() {
  local tag=$1-$screen window
  rm -f "$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
  e2e_start_in_tray "$E2E_TMP/lumetra-$tag.log" "$program"
  local pid=$E2E_LAST_PID
  e2e_wait_for e2e_welcome_shown 20 || e2e_fail "$tag: no welcome window at the first start"
  window=$(e2e_welcome_shown | head -1)
  e2e_wait_painted "$window" || e2e_fail "$tag: the welcome window was never painted"
  e2e_wait_for "fits $window" 10 || must_fit "$window" "$tag, welcome"
  e2e_wait_frame_settled "$window" || e2e_fail "$tag: the welcome window never settled"
  must_not_scroll_sideways "$window" "welcome-$tag.png" "$tag, welcome"
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$tag: the program did not end cleanly"
}

rounds=(round)
[ "$screen" = 640x480 ] && rounds=(welcome_round)
e2e_skip_welcome '<key>ShowDebugMenu</key>' '<true/>'
"${rounds[@]}" default
e2e_use_application_font 14
"${rounds[@]}" 14pt
e2e_use_dark_colours
"${rounds[@]}" 14pt-dark
e2e_log "PASS"
