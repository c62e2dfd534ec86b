#!/usr/bin/env bash
# The About window of the real program: chosen from the status menu (its
# entry just above Quit) it opens and shows the product label and version;
# chosen again it stays the one window; Escape closes it.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_tray_host
e2e_skip_welcome

e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
pid=$E2E_LAST_PID
icon=$E2E_ICON

# The About window: a visible window of the program with the About size.
about_window() {
  local id geometry
  for id in $(xdotool search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$icon" ] && continue
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
    w=${geometry%x*}; [ -n "$w" ] && [ "$w" -ge 250 ] && [ "$w" -le 420 ] && { echo "$id"; return 0; }
  done
  return 1
}
about_count() {
  local n=0 id w
  for id in $(xdotool search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$icon" ] && continue
    w=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ -n "$w" ] && [ "$w" -ge 250 ] && [ "$w" -le 420 ] && n=$((n + 1))
  done
  echo $n
}

choose_about() {
  xdotool mousemove --window "$icon" 4 4 click 1
  e2e_wait_for e2e_shown_menu 10 || e2e_fail "a click opened no menu"
  # From no entry, Up selects the last (Quit); one more reaches About.
  xdotool key Up Up Return
  sleep 1
}

choose_about
e2e_wait_for about_window 10 || e2e_fail "About opened no window: $(tail -5 "$E2E_TMP/lumetra.log")"
about=$(about_window)
sleep 0.5

# The window alone, enlarged for the OCR.
import -window root "$E2E_TMP/about.png"
eval "$(xdotool getwindowgeometry --shell "$about")"
convert "$E2E_TMP/about.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -resize 300% "$E2E_TMP/about-crop.png"
text=$(tesseract "$E2E_TMP/about-crop.png" - 2>/dev/null | tr -s ' ')
grep -q 'Lumetra 6' <<<"$text" || e2e_fail "the About window does not show Lumetra 6: $text"
grep -q '6\.0\.2' <<<"$text" || e2e_fail "the About window does not show 6.0.2: $text"
grep -q 'Tesmer Software' <<<"$text" || e2e_fail "the About window does not name the maker: $text"

choose_about
sleep 1
[ "$(about_count)" = 1 ] || e2e_fail "About opened a second window"

# No window manager: the keyboard focus is given to the window directly.
xdotool windowfocus --sync "$about"
xdotool key Escape
e2e_wait_for '! about_window' 10 || e2e_fail "Escape did not close the About window"

kill -0 "$pid" || e2e_fail "the program ended: $(tail -5 "$E2E_TMP/lumetra.log")"
e2e_log "PASS"
