#!/usr/bin/env bash
# The real program in a private X server with a tray host: its tray icon
# shows, the welcome window opens at the first start only, and the end of the
# session (SIGTERM) quits through the orderly path that saves the preferences
# and marks the shutdown clean; a second start while a copy runs opens that
# copy's menu and leaves, also after the lock's folder in the home or in /tmp
# was removed under the running copy, and a copy killed with SIGKILL does not
# block the next; losing the X server also ends it cleanly.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_tray_host

prefs="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
marker="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports/RunningSession.txt"

# The value stored under a key of the preferences file: the line after it.
stored() { grep -A1 "<key>$1</key>" "$prefs" | tail -1 | tr -d ' \t'; }

welcome_shown() { e2e_search --onlyvisible --name '^Welcome to Lumetra$'; }

# Starts the program and waits for its tray icon.
start() {
  e2e_start_program "$E2E_TMP/$1.log" "$program"
  pid=$E2E_LAST_PID
  e2e_wait_for "e2e_tray_icon_window lumetra" 20 ||
    e2e_fail "no tray icon ($1): $(cat "$E2E_TMP/$1.log")"
  [ -f "$marker" ] || e2e_fail "no running-session marker ($1)"
}

# Ends the program as the end of the session does and checks its exit.
stop() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "exit status $status after SIGTERM ($1): $(cat "$E2E_TMP/$1.log")"
  [ ! -e "$marker" ] || e2e_fail "the shutdown was not marked clean ($1)"
}

start first
e2e_wait_for welcome_shown 10 || e2e_fail "no welcome window at the first start"
# Control-W closes it through the File menu's Close without opening a menu.
welcome=$(welcome_shown | head -1)
# A dialog: no menu bar above its content.
if e2e_has_menu_bar "$welcome"; then e2e_fail "the welcome window shows a menu bar"; fi
xdotool windowfocus --sync "$welcome" key ctrl+w
if ! e2e_wait_for '! welcome_shown' 10; then e2e_fail "Control-W did not close the welcome window"; fi
stop first

[ -f "$prefs" ] || e2e_fail "no preferences file"
[ "$(stored LastVersion)" = "<string>6.0.2</string>" ] || e2e_fail "LastVersion: $(stored LastVersion)"
[ "$(stored LastSKU)" = "<string>Lumetra6</string>" ] || e2e_fail "LastSKU: $(stored LastSKU)"
[ "$(stored ShowFirstLaunchv2)" = "<true/>" ] || e2e_fail "ShowFirstLaunchv2: $(stored ShowFirstLaunchv2)"

start second
# The welcome window would open right after the tray icon; give it the time
# it took at the first start, and more.
if e2e_wait_for welcome_shown 3; then e2e_fail "the welcome window opened again"; fi

# The program's tray icons: windows of its class between Qt's 1x1 helpers
# and its own windows.
tray_icons() {
  local id geometry width height count=0
  for id in $(e2e_search --class lumetra 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
    [ -n "$geometry" ] && [ "$geometry" != "1x1" ] || continue
    width=${geometry%x*} height=${geometry#*x}
    [ "$width" -le 64 ] && [ "$height" -le 64 ] && count=$((count + 1))
  done
  echo "$count"
}
crash_prompt_shown() {
  local w
  for w in $(e2e_search --onlyvisible --class lumetra); do
    [[ "$(xdotool getwindowname "$w")" == "Report Crash"* ]] && return 0
  done
  return 1
}

# Another start while this copy runs: it asks the running copy for its menu
# and leaves at once with status 0, touching neither the preferences nor the
# session marker, and writing one line.
icon=$(e2e_tray_icon_window lumetra)
prefs_sum=$(md5sum <"$prefs")
marker_text=$(cat "$marker")
later=0
timeout 20 "$program" >"$E2E_TMP/later.log" 2>&1 || later=$?
[ "$later" -eq 0 ] || e2e_fail "a second start ended with $later: $(cat "$E2E_TMP/later.log")"
[ "$(wc -l <"$E2E_TMP/later.log")" -eq 1 ] || e2e_fail "a second start wrote: $(cat "$E2E_TMP/later.log")"
grep -q "already running" "$E2E_TMP/later.log" || e2e_fail "second start: $(cat "$E2E_TMP/later.log")"
e2e_wait_for "e2e_popup_window lumetra $icon" 10 || e2e_fail "the running copy opened no menu"
e2e_window_shot "$(e2e_popup_window lumetra "$icon")" second-start-menu.png
xdotool key Escape
e2e_wait_for "! e2e_popup_window lumetra $icon" 10 || e2e_fail "Escape did not close the menu"
[ "$(tray_icons)" -eq 1 ] || e2e_fail "$(tray_icons) tray icons after a second start"
if crash_prompt_shown; then e2e_fail "a second start brought a crash prompt"; fi
[ "$(md5sum <"$prefs")" = "$prefs_sum" ] || e2e_fail "a second start changed the preferences"
[ "$(cat "$marker")" = "$marker_text" ] || e2e_fail "a second start changed the session marker"
kill -0 "$pid" || e2e_fail "the running copy ended"

# Such a start with arguments: the running copy never sees them, and the
# start says so on a second line.
later=0
timeout 20 "$program" --simulated-platform "$E2E_TMP/machine.json" >"$E2E_TMP/later-args.log" 2>&1 ||
  later=$?
[ "$later" -eq 0 ] || e2e_fail "a second start with arguments ended with $later"
grep -q "already running" "$E2E_TMP/later-args.log" &&
  grep -qF "not used (--simulated-platform $E2E_TMP/machine.json)" "$E2E_TMP/later-args.log" ||
  e2e_fail "a second start with arguments wrote: $(cat "$E2E_TMP/later-args.log")"
e2e_wait_for "e2e_popup_window lumetra $icon" 10 || e2e_fail "the running copy opened no menu again"
xdotool key Escape
e2e_wait_for "! e2e_popup_window lumetra $icon" 10 || e2e_fail "Escape did not close the menu again"

# A start while a copy runs hands over at once (well within the 12 s of a
# copy that cannot be reached and does not end): status 0, one line, and the
# running copy's menu opens.
hands_over() {
  local status=0
  timeout 10 "$program" >"$E2E_TMP/$1.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || e2e_fail "a later start ($1) ended with $status: $(cat "$E2E_TMP/$1.log")"
  [ "$(wc -l <"$E2E_TMP/$1.log")" -eq 1 ] && grep -q "already running" "$E2E_TMP/$1.log" ||
    e2e_fail "a later start ($1) wrote: $(cat "$E2E_TMP/$1.log")"
  e2e_wait_for "e2e_popup_window lumetra $icon" 10 || e2e_fail "the running copy opened no menu ($1)"
  xdotool key Escape
  e2e_wait_for "! e2e_popup_window lumetra $icon" 10 || e2e_fail "Escape did not close the menu ($1)"
}

# The lock's folder in the home removed under the running copy: the lock in
# /tmp still keeps later starts out, and they reach the copy through it.
rm -rf "$HOME/.local/state/com.tesmer.lumetra"
hands_over state-removed
[ "$(tray_icons)" -eq 1 ] || e2e_fail "$(tray_icons) tray icons after the state folder went"

# A copy killed with SIGKILL holds nothing that keeps the next one out.
kill -KILL "$pid"
wait "$pid" || true
start after-kill
[ "$(tray_icons)" -eq 1 ] || e2e_fail "$(tray_icons) tray icons after the killed copy"
# What a cleaner of /tmp removes from the lock's folder there (a mount point
# in this test): the lock in the home is met first.
icon=$(e2e_tray_icon_window lumetra)
find "/tmp/com.tesmer.lumetra-$(id -u)" -mindepth 1 -delete
hands_over tmp-cleaned
[ "$(tray_icons)" -eq 1 ] || e2e_fail "$(tray_icons) tray icons after /tmp was cleaned"
stop after-kill

# A session that ends by taking the X server away: the program ends at once,
# and the next launch does not take that for a crash.
start third
kill -TERM "$E2E_XVFB_PID"
timeout 20 tail --pid="$pid" -f /dev/null || e2e_fail "still running without its X server"
wait "$pid" || true
[ ! -e "$marker" ] || e2e_fail "the lost display left the session marked as running"
e2e_log "passed"
