#!/usr/bin/env bash
# The About window of the real program: chosen from the status menu (its
# entry just above Quit) it opens and shows the product label and version;
# chosen again it stays the one window; it shows no menu bar; Escape closes
# it. With an 11- and a 14-point application font, and in a dark palette,
# each of its texts shows whole.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_desktop

e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
pid=$E2E_LAST_PID
icon=$E2E_ICON

# The program's visible windows about the About window's width (284 and
# its frame), one a line; the menu and the tray icon are narrower or wider.
about_windows() {
  local id width
  for id in $(e2e_search --onlyvisible --class "$E2E_CLASS" 2>/dev/null); do
    [ "$id" = "$icon" ] && continue
    width=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ -n "$width" ] && [ "$width" -ge 250 ] && [ "$width" -le 420 ] && echo "$id"
  done
}
about_window() { about_windows | grep -m1 .; }
# A shown menu of the program.
menu_shown() { e2e_popup_window "$E2E_CLASS"; }

choose_about() {
  xdotool mousemove --window "$icon" 4 4 click 1
  e2e_wait_for menu_shown 10 || e2e_fail "a click opened no menu"
  e2e_wait_painted "$(menu_shown)" || e2e_fail "the menu was never painted"
  # From no entry, Up selects the last (Quit); one more reaches About.
  xdotool key Up Up Return
  e2e_wait_for '! menu_shown' 10 || e2e_fail "choosing About left a menu open"
}

choose_about
e2e_wait_for about_window 10 || e2e_fail "About opened no window: $(tail -5 "$E2E_TMP/lumetra.log")"
about=$(about_window)
e2e_wait_painted "$about" || e2e_fail "the About window was never painted"

if e2e_has_menu_bar "$about"; then e2e_fail "the About window shows a menu bar"; fi
e2e_screen_shot "$about" about.png
text=$(e2e_shot_text about.png)
grep -q 'Lumetra 6' <<<"$text" || e2e_fail "the About window does not show Lumetra 6: $text"
grep -q '6\.0\.2' <<<"$text" || e2e_fail "the About window does not show 6.0.2: $text"
grep -q 'Tesmer Software' <<<"$text" || e2e_fail "the About window does not name the maker: $text"

choose_about
e2e_never '[ "$(about_windows | wc -l)" -gt 1 ]' 2 "About opened a second window"

# No window manager: the keyboard focus is given to the window directly.
xdotool windowfocus --sync "$about"
xdotool key Escape
e2e_wait_for '! about_window' 10 || e2e_fail "Escape did not close the About window"

kill -0 "$pid" || e2e_fail "the program ended: $(tail -5 "$E2E_TMP/lumetra.log")"

# Again with an 11-point and with a 14-point application font, the latter in
# a dark palette: the description and the copyright below it grow and read
# whole, neither lying over the other.
for look in 11pt 14pt-dark; do
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
  e2e_use_application_font "${look%%pt*}"
  [[ $look == *dark ]] && e2e_use_dark_colours
  e2e_start_in_tray "$E2E_TMP/$look.log" "$program"
  pid=$E2E_LAST_PID
  icon=$E2E_ICON
  choose_about
  e2e_wait_for about_window 10 || e2e_fail "no About window at $look: $(tail -5 "$E2E_TMP/$look.log")"
  about=$(about_window)
  e2e_wait_painted "$about" || e2e_fail "the About window was never painted"
  e2e_window_on_screen "$about"
  e2e_screen_shot "$about" "about-$look.png"
  if [[ $look == *dark ]]; then
    text=$(e2e_dark_shot_text "about-$look.png")
  else
    text=$(e2e_shot_text "about-$look.png")
  fi
  grep -q 'system tray' <<<"$text" || e2e_fail "at $look the description reads: $text"
  grep -q 'reserved\.' <<<"$text" || e2e_fail "at $look the copyright reads: $text"
done
e2e_log "PASS"
