#!/usr/bin/env bash
# The tray icon on a dark and on a light panel, also at two pixels a point:
# the template symbol is drawn to stand out on each, and a right click opens
# the same menu as a left click.
source "$(dirname "$0")/lib/x11.bash"
program=$1

# Starts a tray host of the panel colour $1 and the program in it; waits
# until the icon is painted and keeps its picture, cut from the screen, in
# $E2E_TMP/$2. The panel's intensity goes to $panel.
icon_on_panel() {
  e2e_start_tray_host --transparent true --alpha 0 --tint "$1"
  tray=${E2E_PIDS[-1]}
  e2e_start_in_tray "$E2E_TMP/lumetra.$2.log" "$program"
  pid=$E2E_LAST_PID
  icon=$E2E_ICON
  e2e_wait_painted "$icon" || e2e_fail "the icon was never painted"
  import -window root "$E2E_TMP/screen.png"
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  convert "$E2E_TMP/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$E2E_TMP/$2"
  e2e_keep_shot "$2"
  panel=$(convert "$E2E_TMP/$2" -format '%[fx:p{0,0}.intensity]' info:)
}

e2e_begin
e2e_start_xvfb
e2e_skip_welcome

icon_on_panel 0x1F1F1F tray-icon-dark.png
# The panel shows around the symbol; the symbol's lightest pixels stand out.
symbol=$(convert "$E2E_TMP/tray-icon-dark.png" -format '%[fx:maxima.intensity]' info:)
e2e_log "dark panel's intensity $panel, symbol's lightest $symbol"
awk -v p="$panel" 'BEGIN { exit !(p < 0.2) }' || e2e_fail "the panel is not dark ($panel)"
awk -v s="$symbol" 'BEGIN { exit !(s > 0.7) }' || e2e_fail "the symbol does not stand out on the dark panel ($symbol)"

xdotool mousemove --window "$icon" 4 4 click 3
e2e_wait_for e2e_shown_menu 10 || e2e_fail "a right click opened no menu"
text=$(e2e_screen_text menu.png)
grep -q 'Quit' <<<"$text" || e2e_fail "the right click's menu does not show its entries: $text"
xdotool key Escape
e2e_wait_for e2e_no_menu 10 || e2e_fail "Escape did not close the menu"
kill -0 "$pid" || e2e_fail "the program ended: $(tail -5 "$E2E_TMP/lumetra.tray-icon-dark.png.log")"

# The same program on a light panel.
kill "$pid" "$tray"
wait "$pid" "$tray" 2>/dev/null || true
icon_on_panel 0xEEEEEE tray-icon-light.png
symbol=$(convert "$E2E_TMP/tray-icon-light.png" -format '%[fx:minima.intensity]' info:)
e2e_log "light panel's intensity $panel, symbol's darkest $symbol"
awk -v p="$panel" 'BEGIN { exit !(p > 0.8) }' || e2e_fail "the panel is not light ($panel)"
awk -v s="$symbol" 'BEGIN { exit !(s < 0.3) }' || e2e_fail "the symbol does not stand out on the light panel ($symbol)"
width=$WIDTH

# At two pixels a point, as a HiDPI desktop sets Xft.dpi, the panel is read
# where the icon shows, not at half its place.
kill "$pid" "$tray"
wait "$pid" "$tray" 2>/dev/null || true
xrdb -merge <<<'Xft.dpi: 192'
icon_on_panel 0xEEEEEE tray-icon-light-2x.png
[ "$WIDTH" -eq $((2 * width)) ] || e2e_fail "the icon is not drawn at two pixels a point (${WIDTH} pixels wide)"
symbol=$(convert "$E2E_TMP/tray-icon-light-2x.png" -format '%[fx:minima.intensity]' info:)
e2e_log "at two pixels a point, light panel's intensity $panel, symbol's darkest $symbol"
awk -v p="$panel" 'BEGIN { exit !(p > 0.8) }' || e2e_fail "the panel is not light at two pixels a point ($panel)"
awk -v s="$symbol" 'BEGIN { exit !(s < 0.3) }' ||
  e2e_fail "the symbol does not stand out on the light panel at two pixels a point ($symbol)"
e2e_log "PASS"
