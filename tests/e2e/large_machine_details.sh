#!/usr/bin/env bash
# The status menu of a large machine, opened again and again: a private Xorg
# with 16 dummy outputs, each with 400 modes beside the driver's pool, and a
# tray host. Thirty times over: the tray icon's menu › DUMMY0 › 640 × 350 ›
# Details…, its window painted, then closed with Ctrl+W. Each opening fills
# the display's submenu afresh, asking the texts of thousands of modes. The
# program is still running at the end and has written no crash report.
#
# Exits 77 (skipped) only when Xorg or its dummy driver cannot be run here.
#
# Usage: large_machine_details.sh path/to/lumetra
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/x11.bash"
source "$here/lib/xorg.bash"
source "$here/../../bench/tray/randr.bash"

program=${1:?usage: $0 path/to/lumetra}
openings=${E2E_OPENINGS:-30}

e2e_begin
e2e_start_xorg_dummy
randr_machine 16 400
e2e_start_tray_host
e2e_skip_welcome
e2e_start_in_tray "$E2E_TMP/lumetra.log" "$program"
app=$E2E_LAST_PID
crashes="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports"

# Fails when the program has ended, with what it said about its end.
alive() {
  kill -0 "$app" 2>/dev/null && return 0
  e2e_fail "the program ended at opening $1: $(grep -m1 -A20 'ERROR\|Fatal\|SIG' "$E2E_TMP/lumetra.log" ||
    tail -20 "$E2E_TMP/lumetra.log")"
}

# From "Detailed Information…", the first item of a display's submenu, Down
# keys pass Copy Display Information and the separator to the resolutions.
place=$(e2e_resolution_place DUMMY0 640x350) || e2e_fail "DUMMY0 has no mode 640x350"
downs=()
for ((i = 0; i < place + 2; i++)); do downs+=(Down); done
# A resolution of several variants opens their list first; the first is
# chosen.
variants=$(xrandr | sed -n '/^DUMMY0 /,/^[A-Z]/p' | sed -n 's/^ *640x350 *//p' | wc -w)
into_mode=(Right)
((variants > 1)) && into_mode+=(Right)
e2e_log "640x350 is resolution $place of DUMMY0, with $variants rate(s)"

for ((n = 1; n <= openings; n++)); do
  alive "$n"
  xdotool mousemove --window "$E2E_ICON" 5 5 click 1
  e2e_menu_ready "the menu did not open at opening $n"
  # DUMMY0 leads the menu; its mode's actions are Apply, Details…, and the
  # favourite toggle.
  # Each submenu takes the keys typed into it once it shows: it may take a
  # while to fill.
  open=1
  for keys in "Down Right" "${downs[*]} ${into_mode[0]}" "${into_mode[@]:1}"; do
    [ -n "$keys" ] || continue
    xdotool key --delay 120 $keys
    ((open++))
    e2e_wait_for "e2e_menus_open $open" 30 || { alive "$n" && e2e_fail "submenu $open did not open at opening $n"; }
  done
  xdotool key --delay 120 Down Return
  e2e_wait_for 'e2e_no_menu && e2e_box_window' 30 ||
    { alive "$n" && e2e_fail "no details window at opening $n"; }
  details=$(e2e_box_window)
  title=$(xdotool getwindowname "$details")
  [[ "$title" == *": 640 × 350"* ]] || e2e_fail "opening $n showed the window \"$title\""
  e2e_wait_painted "$details" 20 || e2e_fail "the details window was never painted at opening $n"
  ((n > 1)) || e2e_window_shot "$details" details.png
  xdotool windowfocus --sync "$details" key ctrl+w
  e2e_wait_for '! e2e_box_window' 10 || e2e_fail "the details window did not close at opening $n"
done

alive "$openings"
e2e_never '! kill -0 "$app"' 2 "the program ended after the last opening"
# The session's crash file is opened ahead and stays empty unless a crash
# writes it.
reports=$(find "$crashes" -name 'RuntimeCrash_*' -size +0 2>/dev/null)
[ -z "$reports" ] || e2e_fail "the program wrote a crash report: $(head -c 2000 "$(head -1 <<<"$reports")")"
e2e_log "PASS: $openings openings of 640 × 350 › Details…"
