#!/usr/bin/env bash
# On a 1024x600 screen under a 32-pixel top panel (Xvfb with openbox, the
# tray host setting its strut), the information window on both tabs and the
# settings window on its General and Debug panes each lie with their frame
# inside the free area, at the default font, at 14 points and at 14 points in
# a dark palette: a pane switch that needs more room than the area gives
# scrolls its pane, up and down only, since the screen has the room beside
# it. On a 640x480 screen under that panel the welcome window of a first
# start does the same at each of these. On a 1280x800 screen, with the
# information, settings and update windows open (the tests' copy of the
# program against the local stand-in of the maker's web service), the panel
# grows to 200 pixels and back to 32: each window is fitted under the tall
# panel, where its page scrolls up and down only, and then has its own
# minimum again, as large as it lets itself be or larger, and shows its page
# without a scroll bar. With E2E_SHOTS set to
# a folder, the screenshots are kept there.
#
# Usage: windows_on_a_small_screen.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${E2E_SCREEN:-}" ]; then
  for screen in 1024x600x24 640x480x24 1280x800x24; do
    E2E_SCREEN=$screen bash "$0" "$@" || exit $?
  done
  exit 0
fi
if [ "$E2E_SCREEN" = 1280x800x24 ]; then
  service_program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
  source "$here/lib/local_service.bash"
  e2e_local_service_namespaces "$0" "$@"
else
  source "$here/lib/x11.bash"
fi
program=$(realpath "${1:?usage: $0 path/to/lumetra}")
screen=${E2E_SCREEN%x*}
screen_width=${screen%x*} screen_height=${screen#*x}

e2e_begin
small_desktop() {
  e2e_start_xvfb
  e2e_start_window_manager
  e2e_start_top_panel
}
if [ -n "${service_program:-}" ]; then
  E2E_DESKTOP=small_desktop e2e_local_service "$service_program" "$here/lib/update_reply.xml"
else
  small_desktop
fi

titled() { e2e_search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Opens the status menu, presses the keys $4… and prints the id of the
# window titled $2 they open, within $3 seconds; fails with $1 otherwise.
opened_from_menu() {
  local why=$1 title=$2 bound=$3
  shift 3
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 150 "$@"
  e2e_wait_for "titled '$title'" "$bound" || e2e_fail "$why: $(tail -5 "$E2E_TMP"/lumetra-*.log)"
  titled "$title"
}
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
  # Settings… is the fourth entry from the bottom of the status menu; it
  # opens on the pane shown last.
  window=$(opened_from_menu "$tag: Settings… opened no settings window" '^(General|Debug)$' 10 \
    Up Up Up Up Return) || exit 1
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

# The minimum size the window manager is given for the window $1, as
# "width height".
minimum_of() {
  xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}
# The panel's strut made $1 pixels high; the free area follows.
panel_height() {
  local panel strut
  for panel in $(e2e_search --class trayer 2>/dev/null); do
    strut=$(xprop -id "$panel" _NET_WM_STRUT_PARTIAL | sed -n 's/.*= //p')
    [ -n "$strut" ] || continue
    strut=$(awk -F', ' -v OFS=', ' -v top="$1" '{ $3 = top; print }' <<<"$strut")
    xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL "$strut"
    xprop -id "$panel" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, $1, 0"
  done
  e2e_wait_for '[ "$(e2e_work_area)" = "0 '"$1 $screen_width $((screen_height - $1))"'" ]' 10 ||
    e2e_fail "a $1 pixel panel left the free area $(e2e_work_area)"
}
# Whether the window $1 lies with its frame below a panel $2 pixels high.
below() {
  local left top right bottom
  read -r left top right bottom <<<"$(e2e_outer_frame "$1")"
  [ "$left" -ge 0 ] && [ "$top" -ge "$2" ] && [ "$right" -le "$screen_width" ] && [ "$bottom" -le "$screen_height" ]
}
# Whether the window $1 has the minimum $2 ("width height") and is at least
# that large.
has_minimum() {
  local width height
  [ "$(minimum_of "$1")" = "$2" ] || return 1
  read -r _ _ width height <<<"$(e2e_content_of "$1")"
  [ "$width" -ge "${2% *}" ] && [ "$height" -ge "${2#* }" ]
}
panel_round() {
  local tag=$1-$screen name window shot
  local -A windows minimums
  e2e_start_in_tray "$E2E_TMP/lumetra-$tag.log" "$service_program"
  local pid=$E2E_LAST_PID
  # Settings…, the fourth entry from the bottom; Detailed Information… in
  # the screen's submenu; Help and Support > Check for Updates….
  windows[settings]=$(opened_from_menu "$tag: Settings… opened no settings window" '^General$' 10 \
    Up Up Up Up Return) || exit 1
  windows[information]=$(opened_from_menu "$tag: no information window" ': Device' 10 Down Right Return) || exit 1
  windows[update]=$(opened_from_menu "$tag: no update window" '^Update Available$' 20 \
    Down Down Down Down Right Down Down Down Return) || exit 1
  for name in settings information update; do
    window=${windows[$name]}
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || e2e_fail "$tag: the $name window could not be brought to the front"
    e2e_wait_painted "$window" || e2e_fail "$tag: the $name window was never painted"
    e2e_wait_frame_settled "$window" || e2e_fail "$tag: the $name window never settled"
    minimums[$name]=$(minimum_of "$window")
    [ -n "${minimums[$name]}" ] || e2e_fail "$tag: the $name window gives no minimum size"
  done
  panel_height 200
  for name in settings information update; do
    window=${windows[$name]}
    e2e_wait_for "below $window 200" 10 ||
      e2e_fail "$tag: under a 200 pixel panel the $name window spans $(e2e_outer_frame "$window") (left top right bottom)"
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || e2e_fail "$tag: the $name window could not be brought to the front"
    e2e_wait_frame_settled "$window" || e2e_fail "$tag: the $name window never settled under the panel"
    e2e_wait_painted "$window" || e2e_fail "$tag: the $name window was never painted under the panel"
    must_not_scroll_sideways "$window" "$name-under-the-panel-$tag.png" "$tag, $name under the panel"
  done
  panel_height 32
  for name in settings information update; do
    window=${windows[$name]}
    e2e_wait_for "has_minimum $window '${minimums[$name]}'" 10 ||
      e2e_fail "$tag: back under a 32 pixel panel the $name window's minimum is $(minimum_of "$window") at $(e2e_content_of "$window"), not its own ${minimums[$name]}"
    must_fit "$window" "$tag, $name"
    timeout 10 xdotool windowactivate --sync "$window" 2>/dev/null || e2e_fail "$tag: the $name window could not be brought to the front"
    e2e_wait_frame_settled "$window" || e2e_fail "$tag: the $name window never settled"
    e2e_wait_painted "$window" || e2e_fail "$tag: the $name window was never painted again"
    shot="$name-after-the-panel-$tag.png"
    [ "$(e2e_page_scrolling "$window" "$shot")" = none ] ||
      e2e_fail "$tag: back under a 32 pixel panel the $name window, $(e2e_content_of "$window"), scrolls $(e2e_page_scrolling "$window" "$shot")"
  done
  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$tag: the program did not end cleanly"
}

rounds=(round)
[ "$screen" = 640x480 ] && rounds=(welcome_round)
[ "$screen" = 1280x800 ] && rounds=(panel_round)
# The update window opens from the menu alone.
e2e_skip_welcome '<key>ShowDebugMenu</key>' '<true/>' '<key>CheckUpdatesAtStartup</key>' '<false/>'
"${rounds[@]}" default
e2e_use_application_font 14
"${rounds[@]}" 14pt
e2e_use_dark_colours
"${rounds[@]}" 14pt-dark
e2e_log "PASS"
