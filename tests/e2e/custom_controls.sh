#!/usr/bin/env bash
# The custom controls in one test window on a real X server: the painted
# buttons, the button bars, the canvases, the check box, the HTML viewer and
# the rich popup menu, whose two-line rows show when it is opened by a click.
# Then the same window in a dark palette, where every painted control takes
# its dark look. The screenshots are kept in $E2E_SHOTS when that is set.
source "$(dirname "$0")/lib/x11.bash"
controls=${LUMETRA_CONTROLS_WINDOW:-}
[ -x "$controls" ] || { e2e_log "the controls window is not built"; exit 77; }

e2e_begin
e2e_start_xvfb
# A window manager, so the test window becomes the active one and the
# captions show their enabled colours.
e2e_start_window_manager

# The titled window once it is mapped.
shown() {
  local id
  for id in $(e2e_search --name '^Lumetra controls$' 2>/dev/null); do
    xwininfo -id "$id" | grep -q IsViewable && { echo "$id"; return 0; }
  done
  return 1
}

# Starts the window with the arguments given and waits until it is active;
# its id goes to $window, its top left corner on the screen to $X and $Y.
open_window() {
  e2e_start_program "$E2E_TMP/controls.log" "$controls" "$@"
  # Now and then the window manager leaves a new window unmapped; map it then.
  if ! e2e_wait_for shown 10; then
    for id in $(e2e_search --name '^Lumetra controls$' 2>/dev/null); do xdotool windowmap "$id"; done
    e2e_wait_for shown 10 || e2e_fail "no test window: $(tail -5 "$E2E_TMP/controls.log")"
  fi
  window=$(shown)
  e2e_wait_for "[ \"\$(xdotool getactivewindow)\" = $window ]" 10 || xdotool windowactivate --sync "$window"
  e2e_wait_painted "$window" || e2e_fail "the test window was never painted"
  # The window's own area, inside the frame the window manager adds.
  X=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
  Y=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
}

# Part of the screen from the window's top left corner, kept when asked.
shot() {
  import -window root "$E2E_TMP/screen.png"
  convert "$E2E_TMP/screen.png" -crop "$1+$X+$Y" +repage "$E2E_TMP/$2"
  e2e_keep_shot "$2"
}
pixel() { convert "$E2E_TMP/$1" -format "%[hex:u.p{$2,$3}]" info:; }
intensity() { convert "$E2E_TMP/$1" -crop "$2" +repage -format "%[fx:$3.intensity*255]" info:; }

open_window
shot 560x330 controls.png
# The light textured face's first row, and the dark look's top line.
[ "$(pixel controls.png 60 91)" = FDFEFD ] || e2e_fail "no light textured face: $(pixel controls.png 60 91)"
[ "$(pixel controls.png 200 91)" = 626262 ] || e2e_fail "no dark textured face: $(pixel controls.png 200 91)"
# Captions on a face: dark text on the light face (no lighter than 0x606060),
# light text on the dark face (0xE5E5E5, the face itself no lighter than 0x626262).
[ "$(intensity controls.png 100x17+20+93 minima | cut -d. -f1)" -lt 96 ] ||
  e2e_fail "no caption on the light textured button"
[ "$(intensity controls.png 100x17+150+93 maxima | cut -d. -f1)" -gt 200 ] ||
  e2e_fail "no caption on the dark textured button"
convert "$E2E_TMP/controls.png" -resize 200% "$E2E_TMP/controls-large.png"
text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/controls-large.png" - 2>/dev/null | tr -s ' ')
for label in "Single-event check box" Utility "Popup look" "HTML viewer" "Native resolution"; do
  grep -q "$label" <<<"$text" || e2e_fail "\"$label\" is not shown: $text"
done

# Open the rich popup; its rows show their descriptions below the titles.
xdotool mousemove --window "$window" 400 198 click 1
e2e_popup_ready lumetra_controls_window "the click opened no popup"
shot 600x420 popup.png
# The list over the popup, in grey and enlarged, so the highlighted row reads.
convert "$E2E_TMP/popup.png" -crop 250x110+290+185 +repage -colorspace Gray -resize 300% \
  -level 20%,80% "$E2E_TMP/popup-large.png"
text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/popup-large.png" - 2>/dev/null | tr -s ' ')
for label in "Native resolution" "2560 x 1440 at 60 Hz" "Half size" "1280 x 720, scaled" "Plain row"; do
  grep -q "$label" <<<"$text" || e2e_fail "the open popup lacks \"$label\": $text"
done
xdotool key Escape
kill "$E2E_LAST_PID"
wait "$E2E_LAST_PID" 2>/dev/null || true
e2e_wait_for '! shown' 10 || e2e_fail "the light window did not close"

# In the dark palette the light textured button shows the glass face too, and
# the bar's face starts below its top border at 0x3A3A3A.
open_window --dark
shot 560x330 controls-dark.png
[ "$(pixel controls-dark.png 60 91)" = 626262 ] || e2e_fail "no dark face: $(pixel controls-dark.png 60 91)"
[ "$(pixel controls-dark.png 100 130)" = 636363 ] || e2e_fail "no dark top border: $(pixel controls-dark.png 100 130)"
[ "$(pixel controls-dark.png 100 131)" = 3A3A3A ] || e2e_fail "no dark bar face: $(pixel controls-dark.png 100 131)"
e2e_log "PASS"
