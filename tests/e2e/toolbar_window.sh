#!/usr/bin/env bash
# A window of the real program with its toolbar: the settings window, opened
# with Control-comma in the welcome window, shows its pane
# buttons in the toolbar view saved last, icons with their labels below by
# default. The toolbar's strip is read: each label is there, with an icon
# drawn above it; Control-| then hides the toolbar.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_tray_host

e2e_start_program "$E2E_TMP/lumetra.log" "$program"
welcome_shown() { e2e_search --onlyvisible --name '^Welcome to Lumetra$'; }
settings_shown() { e2e_search --onlyvisible --name '^General$'; }
e2e_wait_for welcome_shown 20 || e2e_fail "no welcome window: $(tail -5 "$E2E_TMP/lumetra.log")"
welcome=$(welcome_shown | head -1)
xdotool windowactivate --sync "$welcome" 2>/dev/null || xdotool windowfocus --sync "$welcome"

xdotool key ctrl+comma
e2e_wait_for settings_shown 10 || e2e_fail "Control-comma opened no settings window"
settings=$(settings_shown | head -1)
eval "$(xdotool getwindowgeometry --shell "$settings")"
# The strip under the menu bar, enlarged for reading. A loaded machine maps
# the window well before it paints it: pictures are taken until the strip
# reads.
strip_reads() {
  import -window "$settings" "$E2E_TMP/settings.png"
  convert "$E2E_TMP/settings.png" -crop "${WIDTH}x90+0+20" +repage -resize 300% \
    "$E2E_TMP/toolbar.png"
  OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/toolbar.png" "$E2E_TMP/toolbar" tsv 2>/dev/null
  cut -f12 "$E2E_TMP/toolbar.tsv" | grep -qx General
}
e2e_wait_for strip_reads 20 ||
  e2e_fail "the toolbar never read General: $(cut -f12 "$E2E_TMP/toolbar.tsv" | tr '\n' ' ')"
[ -n "${E2E_KEEP:-}" ] && cp "$E2E_TMP/settings.png" "$E2E_KEEP"
for label in General Updates; do
  # The word's box (left top width height), then the band just above it.
  box=$(awk -F'\t' -v w="$label" '$12 == w { print $7, $8, $9, $10; exit }' "$E2E_TMP/toolbar.tsv")
  [ -n "$box" ] || e2e_fail "the toolbar does not show $label: $(cut -f12 "$E2E_TMP/toolbar.tsv" | tr '\n' ' ')"
  read -r left top width height <<<"$box"
  [ "$top" -gt 45 ] || e2e_fail "no room above $label for its icon: it stands at $top"
  darkest=$(convert "$E2E_TMP/toolbar.png" -crop "${width}x45+${left}+$((top - 50))" +repage \
    -colorspace Gray -format '%[fx:minima]' info:)
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.4) }' || e2e_fail "no icon above $label"
done

# Control-| (Hide Toolbar) works with no menu opened first.
xdotool key ctrl+bar
strip_hidden() {
  import -window "$settings" "$E2E_TMP/hidden.png"
  convert "$E2E_TMP/hidden.png" -crop "${WIDTH}x90+0+20" +repage -resize 300% "$E2E_TMP/hidden-strip.png"
  ! OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/hidden-strip.png" - 2>/dev/null | grep -q Updates
}
e2e_wait_for strip_hidden 10 || e2e_fail "Control-| left the toolbar shown"
e2e_log "PASS"
