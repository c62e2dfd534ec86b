#!/usr/bin/env bash
# The welcome window at the first start opens centred on the screen; the
# settings window (its Debug pane chosen after the window was placed,
# with each of its tabs) and the information window (both tabs) of the real
# program under Xvfb with openbox and a tray host, at the default font, 11
# and 14 points, on a 1024x768 and a 1280x800 screen (or on E2E_SCREEN
# alone): each lies with its frame inside the screen's free area. With
# E2E_SHOTS set to a folder, the screenshots are kept there, with one of
# each tab of the Debug pane. The headings of the list of modes are whole,
# and the information window made as small as it lets itself be shows its
# page without a scroll bar and its toolbar whole.
# The README's demonstration, a simulated laptop with a 4K monitor larger
# than the screen, at 14 points keeps them inside the screen too, the
# information window's buttons shown.
#
# Usage: windows_on_screen.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${E2E_SCREEN:-}" ]; then
  for screen in 1024x768x24 1280x800x24; do
    E2E_SCREEN=$screen bash "$0" "$@" || exit $?
  done
  exit 0
fi
source "$here/lib/x11.bash"
program=$(realpath "${1:?usage: $0 path/to/lumetra}")
screen=${E2E_SCREEN%x*}

e2e_begin
e2e_start_xvfb
e2e_start_window_manager
e2e_start_tray_host

titled() { e2e_search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# The centre of the word $3 in the window $1's top $2 pixels, as "x y".
word_centre() {
  local window=$1 strip=$2 word=$3
  local width
  width=$(xwininfo -id "$window" | sed -n 's/^ *Width: *//p')
  import -window "$window" -crop "${width}x$strip+0+0" +repage -resize 200% "$E2E_TMP/strip.png"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/strip.png" - tsv 2>/dev/null |
    awk -F'\t' -v w="$word" '!found && $12 == w { print int(($7 + $9 / 2) / 2), int(($8 + $10 / 2) / 2); found = 1 }'
}
click_word() {
  local place
  place=$(word_centre "$@")
  [ -n "$place" ] || e2e_fail "$font on $screen: no \"$3\" in the window's top $2 pixels"
  xdotool mousemove --window "$1" ${place% *} ${place#* } click 1
}
# The free area of the screen: what the tray host's strut leaves, once the
# window manager has published it.
free_area() {
  read -r area_x area_y area_width area_height < <(
    xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | sed 's/,/ /g' | awk '{ print $1, $2, $3, $4 }')
  [ -n "${area_height:-}" ]
}
e2e_wait_for free_area 10 || e2e_fail "the window manager gave no free area beside the tray"
# Whether the window $1 lies with its frame inside the free area.
inside() {
  local top bottom X Y WIDTH HEIGHT SCREEN WINDOW
  read -r top bottom <<<"$(e2e_frame_span "$1")"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [ "$top" -ge "$area_y" ] && [ "$bottom" -le $((area_y + area_height)) ] &&
    [ "$X" -ge "$area_x" ] && [ $((X + WIDTH)) -le $((area_x + area_width)) ]
}
must_be_inside() {
  e2e_wait_for "inside $1" 10 ||
    e2e_fail "$font on $screen: $2 spans y $(e2e_frame_span "$1") outside the free area y $area_y to $((area_y + area_height))"
}
# Opens the status menu and presses the keys given.
choose_from_menu() {
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 150 "$@"
}

demonstration=(--simulated-platform "$here/../data/displays/laptop-4k-monitor.json")
for font in default 11 14 14-demonstration; do
  rm -f "$XDG_CONFIG_HOME/kdeglobals"
  [ "$font" = default ] || e2e_use_application_font "${font%-*}"
  arguments=()
  [[ $font != *-demonstration ]] || arguments=("${demonstration[@]}")
  # A first start: the welcome window opens centred on the screen.
  e2e_store_preferences '<key>ShowDebugMenu</key>' '<true/>'
  e2e_start_in_tray "$E2E_TMP/lumetra-$font.log" "$program" "${arguments[@]}"
  pid=$E2E_LAST_PID
  tag="$font-$screen"

  e2e_wait_for e2e_welcome_shown 20 || e2e_fail "$font on $screen: no welcome window at the first start"
  welcome=$(e2e_welcome_shown | head -1)
  e2e_wait_painted "$welcome" || e2e_fail "$font on $screen: the welcome window was never painted"
  e2e_centred "$welcome" ||
    e2e_fail "$font on $screen: the welcome window opened at $(e2e_content_of "$welcome"), not centred"
  e2e_window_shot "$welcome" "welcome-$tag.png"
  xdotool windowfocus --sync "$welcome" key Return
  e2e_wait_for '! e2e_welcome_shown' 10 || e2e_fail "$font on $screen: Return left the welcome window open"

  # Settings on its General pane, then the taller Debug pane.
  choose_from_menu Up Up Up Up Return
  e2e_wait_for "titled '^General\$'" 10 || e2e_fail "$font: Settings… opened no settings window"
  settings=$(titled '^General$')
  must_be_inside "$settings" "Settings"
  e2e_window_shot "$settings" "settings-general-$tag.png"
  click_word "$settings" 120 Debug
  e2e_wait_for "titled '^Debug\$'" 10 || e2e_fail "$font: the Debug button did not switch panes"
  # The window grows to the pane in steps: read once it has.
  e2e_wait_frame_settled "$settings" || e2e_fail "$font on $screen: the Debug pane never settled"
  must_be_inside "$settings" "Settings > Debug"
  e2e_window_shot "$settings" "settings-debug-$tag.png"
  # Pictures of every tab, for a reader.
  if [ -n "${E2E_SHOTS:-}" ]; then
    eval "$(xdotool getwindowgeometry --shell "$settings")"
    for tab in Errors Debugging Web; do
      click_word "$settings" $((HEIGHT * 2 / 5)) "$tab"
      e2e_window_shot "$settings" "settings-debug-$tab-$tag.png"
    done
  fi
  xdotool windowfocus --sync "$settings" key ctrl+w
  e2e_wait_for "[ -z \"\$(titled '^Debug\$')\" ]" 10 || e2e_fail "$font: Ctrl+W left the settings window open"

  # The information window of the screen, both tabs: the screen's submenu
  # opens on "Detailed Information…".
  choose_from_menu Down Right Return
  e2e_wait_for "titled ': Device'" 10 || e2e_fail "$font: no information window: $(tail -5 "$E2E_TMP/lumetra-$font.log")"
  information=$(titled ': Device')
  must_be_inside "$information" "Detailed Information"
  e2e_wait_painted "$information" || e2e_fail "$font: the information window was never painted"
  text=$(e2e_window_text "$information" "information-device-$tag.png")
  for button in "Show Details" "Current Resolution Info"; do
    grep -qF "$button" <<<"$text" || e2e_fail "$font on $screen: the button \"$button\" is not shown: $text"
  done
  # The name field has the focus: Ctrl+Tab shows the next tab.
  xdotool windowfocus --sync "$information" key ctrl+Tab
  e2e_wait_for "titled ': Available Modes'" 10 || e2e_fail "$font: Ctrl+Tab did not show the modes"
  must_be_inside "$information" "Detailed Information > Available Modes"
  e2e_wait_painted "$information" || e2e_fail "$font: the modes were never painted"
  text=$(e2e_window_text "$information" "information-modes-$tag.png")
  # The list's headings are whole, not cut short with an ellipsis.
  for heading in "Refresh rate" "Aspect ratio"; do
    grep -qF "$heading" <<<"$text" || e2e_fail "$font on $screen: the heading \"$heading\" is cut: $text"
  done
  # Made as small as it lets itself be, it shows its page whole, without a
  # scroll bar, and its toolbar's last item.
  xdotool windowsize "$information" 600 400
  e2e_wait_frame_settled "$information" || e2e_fail "$font on $screen: the smallest information window never settled"
  e2e_wait_painted "$information" || e2e_fail "$font on $screen: the smallest information window was never painted"
  scrolling=$(e2e_page_scrolling "$information" "information-smallest-$tag.png")
  [ "$scrolling" = none ] ||
    e2e_fail "$font on $screen: at its smallest, $(e2e_content_of "$information"), the information window scrolls $scrolling"
  text=$(e2e_shot_text "information-smallest-$tag.png" --psm 11)
  grep -qw Copy <<<"$text" || e2e_fail "$font on $screen: at its smallest the toolbar's Copy is cut: $text"

  kill -TERM "$pid"
  wait "$pid" || e2e_fail "$font: the program did not end cleanly"
done
e2e_log "PASS"
