#!/usr/bin/env bash
# The display information window on real displays: a private Xorg with two
# dummy outputs (the second with a monitor's EDID) and a tray host.
# "Detailed Information…" of the monitor, chosen from the tray icon's menu,
# opens its window, which names the monitor and its current mode; the
# window's "Copy" puts the display report on the clipboard, with the output's
# connector as the location, and "Show Details" shows the display's fields.
# Two modes of one size and rate, one of them interlaced, read apart.
#
# Exits 77 (skipped) only when Xorg or its dummy driver cannot be run here.
# With E2E_SHOTS set to a folder, the screenshots are kept there.
#
# Usage: detailed_information.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
source "$here/lib/xorg.bash"

program=${1:?usage: $0 path/to/lumetra}

# The monitor also offers 1920x1080 at 60 Hz twice, as a television's EDID
# does: progressive and interlaced (beside the pool's 59.96 Hz).
e2e_begin
e2e_start_xorg_with_monitor
xrandr --newmode 1920x1080i 74.25 1920 2008 2052 2200 1080 1084 1094 1125 interlace +hsync +vsync
xrandr --newmode 1920x1080p 148.5 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
xrandr --addmode DUMMY1 1920x1080i && xrandr --addmode DUMMY1 1920x1080p || e2e_fail "cannot add the modes"
# With debugging mode on, as the window's checks write to the debug log.
e2e_skip_welcome '<key>ShowDebugMenu</key>' '<true/>'
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
app=$E2E_LAST_PID

window_named() { e2e_search --onlyvisible --name "$1" 2>/dev/null | head -1; }

kill -0 "$app" 2>/dev/null || e2e_fail "the program ended: $(tail -20 "$E2E_TMP/lumetra.log")"
current=$(e2e_output_geometry DUMMY1 | sed 's/+.*//')
width=${current%x*}
height=${current#*x}

# The second display's submenu opens on "Detailed Information…"; the
# window's id goes to information.
open_information() {
  local log=$1
  xdotool mousemove --window "$E2E_ICON" 5 5 click 1
  e2e_menu_ready "the menu did not open"
  xdotool key --delay 120 Down Down Right Return
  e2e_wait_for 'window_named "DELL U2419H: Device"' 10 ||
    e2e_fail "no information window: $(tail -20 "$log")"
  information=$(window_named "DELL U2419H: Device")
  e2e_wait_painted "$information" || e2e_fail "the information window was never painted"
}
open_information "$E2E_TMP/lumetra.log"
text=$(e2e_window_text "$information" information.png)
grep -q "U2419H" <<<"$text" || e2e_fail "the window does not name the monitor: $text"
grep -Eq "$width ?[x×X] ?$height" <<<"$text" || e2e_fail "the window does not show $current: $text"
grep -q "External display" <<<"$text" || e2e_fail "the overview reads: $text"
# Its opening logged no control of unexpected height but its titles, whose
# larger fonts' lines are less high than their designed boxes.
log_text=$(e2e_debug_log_text debug-log-information.png)
grep -q "Debug\|Lumetra\|Display" <<<"$log_text" || e2e_fail "the debug log reads: $log_text"
unexpected=$(grep -i "Invalid Control" <<<"$log_text" | grep -v "DeviceTitle\|ModesTitle\|ModeTitle" || true)
[ -z "$unexpected" ] || e2e_fail "the window logged: $unexpected"

# The symbols at their point sizes: the display's, 72 points wide, left of
# the title, and one of at most 16 points before each Hardware row. The
# content's top, under the menu bar and the toolbar, is found from the
# Device tab: the tab panel lies 12 points down the content, its tab's
# caption half of the tab's 26 points below that.
read -r _ device < <(e2e_word_position information.png Device)
[ -n "${device:-}" ] || e2e_fail "no Device tab: $text"
top=$((device - 25))
inked() { convert "$E2E_TMP/information.png" -crop "$1" +repage -threshold 50% "${@:2}"; }
read -r symbol_width symbol_height < <(inked "76x120+40+$((top + 40))" -trim -format '%w %h\n' info:)
[ "$symbol_width" -ge 60 ] && [ "$symbol_width" -le 74 ] && [ "$symbol_height" -ge 50 ] ||
  e2e_fail "the display symbol is ${symbol_width}x${symbol_height}"
# Whole, it mirrors onto itself; a part of a larger one does not.
asymmetry=$(inked "76x120+40+$((top + 40))" -trim +repage \( +clone -flop \) \
  -compose difference -composite -format '%[fx:mean < 0.05 ? 0 : 1]' info:)
[ "$asymmetry" = 0 ] || e2e_fail "the display symbol is not drawn whole"
# Each dark run down the symbols' column is one symbol's height, inside
# its 16-point square.
runs=$(inked "16x185+40+$((top + 255))" -scale '1x!' -threshold 99% txt:- |
  awk 'NR > 1 { if ($0 ~ /gray\(0\)/) run++; else if (run) { print run; run = 0 } }
    END { if (run) print run }' | tr '\n' ' ')
[ "$(wc -w <<<"$runs")" = 4 ] || e2e_fail "not four row symbols, but runs of $runs"
for run in $runs; do
  [ "$run" -ge 5 ] && [ "$run" -lt 16 ] || e2e_fail "a row symbol is $run high (runs: $runs)"
done

# The modes tab lists the monitor's modes, the current one among them.
xdotool windowfocus --sync "$information" key ctrl+Tab
e2e_wait_for 'window_named "DELL U2419H: Available Modes"' 5 || e2e_fail "the modes tab did not show"
e2e_wait_painted "$information" || e2e_fail "the modes tab was never painted"
text=$(e2e_window_text "$information" modes.png)
grep -q "available" <<<"$text" || e2e_fail "the modes tab reads: $text"
grep -Eq "$width ?[x×X] ?$height" <<<"$text" || e2e_fail "the modes tab does not list $current: $text"
xdotool windowfocus --sync "$information" key ctrl+shift+Tab
e2e_wait_for 'window_named "DELL U2419H: Device"' 5 || e2e_fail "the device tab did not come back"

# "Copy", the toolbar's last item at its right end.
eval "$(xdotool getwindowgeometry --shell "$information")"
xdotool mousemove --window "$information" $((WIDTH - 30)) 30 click 1
e2e_wait_for 'xclip -o -selection clipboard 2>/dev/null | grep -q "Display Report"' 5 ||
  e2e_fail "no report on the clipboard: $(xclip -o -selection clipboard 2>&1 | head -5)"
report=$(xclip -o -selection clipboard)
grep -q "^DELL U2419H$" <<<"$report" || e2e_fail "the report does not name the monitor: $report"
grep -q "^Current resolution$" <<<"$report" || e2e_fail "the report has no current mode: $report"
grep -q "^Device information$" <<<"$report" || e2e_fail "the report has no device rows: $report"
# Where the monitor is plugged in: the output's connector, as xrandr names it.
grep -q "^Location:	DUMMY1	" <<<"$report" || e2e_fail "the report has no connector: $report"
grep -q "^OpenGL acceleration:	Unknown	" <<<"$report" ||
  e2e_fail "the report claims what X11 cannot tell: $report"
! grep -q $'\u274C' <<<"$report" || e2e_fail "the report marks No in red: $report"

# "Show Details" at the bottom right swaps the overview for the full list of
# the display's fields, sorted by caption.
xdotool mousemove --window "$information" $((WIDTH - 100)) $((HEIGHT - 40)) click 1
e2e_wait_for 'e2e_window_text "$information" device-list.png | grep -q "Blue Gamma"' 10 ||
  e2e_fail "the device list reads: $(e2e_shot_text device-list.png --psm 11)"
# Further down, the location: the output's connector.
xdotool mousemove --window "$information" $((WIDTH / 2)) $((HEIGHT / 2)) click --repeat 18 5
e2e_wait_for 'e2e_window_text "$information" device-list-location.png | grep -q DUMMY1' 10 ||
  e2e_fail "the device list does not show the connector: $(e2e_shot_text device-list-location.png --psm 11)"
text=$(e2e_shot_text device-list-location.png --psm 11)
grep -q "Hide Details" <<<"$text" || e2e_fail "the button was not renamed: $text"

# On the modes tab again, its heading Resolution pressed twice puts the
# largest first, where the three modes of 1920 x 1080 read apart.
xdotool windowfocus --sync "$information" key ctrl+Tab
e2e_wait_for 'window_named "DELL U2419H: Available Modes"' 5 || e2e_fail "the modes tab did not show"
e2e_wait_painted "$information" || e2e_fail "the modes tab was never painted"
e2e_window_shot "$information" modes.png
read -r heading_x heading_y < <(
  convert "$E2E_TMP/modes.png" -resize 200% "$E2E_TMP/large-modes.png"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/large-modes.png" - --psm 11 tsv 2>/dev/null |
    awk -F'\t' '$12 == "Resolution" { print int(($7 + $9 / 2) / 2), int(($8 + $10 / 2) / 2); exit }')
[ -n "$heading_y" ] || e2e_fail "no Resolution heading reads: $(e2e_shot_text modes.png --psm 11)"
xdotool mousemove --window "$information" "$heading_x" "$heading_y" click 1 click 1
# The list keeps the current mode in view: the wheel scrolls it to its top,
# then four rows down to those of 1920 x 1080, below larger ones.
xdotool mousemove --window "$information" "$heading_x" $((heading_y + 100)) click --repeat 30 4 \
  click --repeat 4 5
e2e_wait_for 'e2e_window_text "$information" modes-largest.png | grep -q "60 Hz, interlaced"' 10 ||
  e2e_fail "the interlaced mode does not say so: $(e2e_shot_text modes-largest.png --psm 11)"

# The same choice again brings the same window forward.
xdotool mousemove --window "$E2E_ICON" 5 5 click 1
e2e_menu_ready "the menu did not open again"
xdotool key --delay 120 Down Down Right Return
e2e_wait_for "! e2e_popup_window $E2E_CLASS" 10 || e2e_fail "the choice left the menu open"
e2e_never '[ "$(e2e_search --onlyvisible --name "DELL U2419H: Device" | wc -l)" -gt 1 ]' 2 \
  "a second information window opened"

# Again with a 14-point application font: the window grows until every
# caption shows whole, and it still opens inside the 768-pixel screen.
kill -TERM "$app"
wait "$app" 2>/dev/null
e2e_use_application_font 14
e2e_start_in_tray "$E2E_TMP/large.log" "$program"
open_information "$E2E_TMP/large.log"
e2e_window_on_screen "$information"
text=$(e2e_window_text "$information" information-14pt.png)
grep -q "Display name:" <<<"$text" || e2e_fail "at 14 points the name's caption reads: $text"
grep -q "Serial number" <<<"$text" || e2e_fail "at 14 points the overview reads: $text"

e2e_log "PASS"
