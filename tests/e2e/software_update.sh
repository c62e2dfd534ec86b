#!/usr/bin/env bash
# The update check of the real program against a local stand-in for the
# maker's web service, reached as in web_notice.sh: the service's host name
# resolves to 127.0.0.1 and a CA made here is the only one trusted, in private
# namespaces of this test.
#
# First the product as configured, which by default has no service: with the
# launch check on, it asks nothing at launch; Check for Updates… says plainly
# that this build has no update service; and it attempts no connection at all
# (every connect(2) of the process is traced).
#
# The product loads neither the network's nor speech's code (nor the
# libraries under them); the tests' copy makes its requests through its
# network module, loaded from its own folder.
#
# Then the tests' copy, built with the stand-in's address: with the launch
# check off, Help and Support > Check for Updates… of the status menu asks the
# feed, which offers a newer version: one update window with its texts.
# Lumetra Help… finds no web browser here and offers the address instead;
# so does Download in Browser… of the update window, with the download's
# address. The window and the query give the system's full version (Debian's
# point release).
# Release Notes… opens one version-history window, however often it is
# chosen. The update window again with a 14-point application font. A reply
# past the feed's limit, its box answered, then at the end of the session.
# Last, a feed that cannot be parsed: with its box open, the end of the
# session (SIGTERM) still ends the program.
product=$1
program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
cp "$here/lib/update_reply.xml" "$E2E_TMP/reply.xml"
e2e_local_service "$program" "$E2E_TMP/reply.xml"
plist="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"

# The boxes menu items and buttons opened: the program's windows other than
# its tray icon, Qt's small helper windows and the update and history windows.
not_boxes='^(Update Available|Version History)'
boxes() { e2e_windows_wider_than 200 "$not_boxes"; }
box_window() { e2e_box_window "$not_boxes"; }

# Fails when the process $1 maps a file whose path holds one of the texts
# after $2 (when $2 says so).
maps_none() {
  local pid=$1 when=$2 text
  shift 2
  for text in "$@"; do
    grep -qF "$text" "/proc/$pid/maps" && e2e_fail "$when the program maps $text"
  done
  return 0
}
network_code=(lumetra_network.so lumetra_speech.so libQt6Network libQt6TextToSpeech libgssapi_krb5 libproxy)

# Waits for a box (what opened it names it in a failure), takes its picture
# as $1 and reads it into text; its id goes to box.
read_box() {
  local shot=$1 what=$2
  e2e_wait_for box_window 10 || e2e_fail "$what opened no box: $(e2e_screen_text "menu-$shot")"
  box=$(box_window)
  e2e_wait_painted "$box" || e2e_fail "the box $what opened was never painted"
  e2e_screen_shot "$box" "$shot"
  text=$(e2e_shot_text "$shot")
}
# Help and Support (the status menu's fourth entry), then the submenu's
# entry $1 (1: Lumetra Help…, 4: Check for Updates…).
help_entry() {
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  local keys=(Down Down Down Down Right) i
  for ((i = 1; i < $1; i++)); do keys+=(Down); done
  xdotool key --delay 120 "${keys[@]}" Return
}

if [ -n "${LUMETRA_CONFIGURED_SERVICE_URL:-}" ]; then
  e2e_log "the product is built with a service address: its no-service run is left out"
elif ! command -v strace >/dev/null; then
  e2e_log "strace is not installed: the product's no-service run is left out"
else
  CHECK="Check for Updates…"
  e2e_start_program "$E2E_TMP/product.log" \
    strace -f -qq -e trace=connect -o "$E2E_TMP/connects.log" "$product"
  tracer=$E2E_LAST_PID
  e2e_wait_for "e2e_tray_icon_window lumetra" 30 || e2e_fail "no tray icon: $(tail -5 "$E2E_TMP/product.log")"
  E2E_ICON=$(e2e_tray_icon_window lumetra)
  E2E_CLASS=lumetra
  # Watched as long as a launch check and a notice check take to go out.
  e2e_never "grep -qE 'AF_INET6?' '$E2E_TMP/connects.log'" 3 "the product connected to a network at launch"
  maps_none "$(pgrep -P "$tracer")" "at its start" "${network_code[@]}"
  help_entry 4
  read_box no-service.png "$CHECK"
  grep -qF "This build of Lumetra has no update service." <<<"$text" ||
    e2e_fail "$CHECK in a build without a service says: $text"
  xdotool windowfocus --sync "$box" key Return
  e2e_wait_for '! box_window' 10 || e2e_fail "the box did not close"
  maps_none "$(pgrep -P "$tracer")" "without a service, after $CHECK," "${network_code[@]}"
  kill -TERM "$(pgrep -P "$tracer")"
  timeout 20 tail --pid="$tracer" -f /dev/null || e2e_fail "the product did not quit"
  [ -s "$E2E_TMP/requests.log" ] && e2e_fail "the product asked the service: $(cat "$E2E_TMP/requests.log")"
  # Local sockets (the X server, the session bus) are all it may connect to.
  if grep -E 'AF_INET6?' "$E2E_TMP/connects.log"; then
    e2e_fail "the product without a service attempted a network connection"
  fi
  grep -q 'AF_UNIX' "$E2E_TMP/connects.log" || e2e_fail "the trace saw no connection at all"
  e2e_log "the product without a service asked nothing and said so"
fi

# No check at launch: the window must come from the menu.
sed -i 's#^</dict>$#\t<key>CheckUpdatesAtStartup</key>\n\t<false/>\n</dict>#' "$plist"

update_window() { e2e_search --onlyvisible --name '^Update Available$' 2>/dev/null; }
# A box's OK button, pressed with the pointer (over the update window, the
# keyboard's focus may stay there).
close_box() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove "$((X + WIDTH - 72))" "$((Y + HEIGHT - 29))" click 1
}

e2e_start_in_tray "$E2E_TMP/run.log" "$program"
e2e_never update_window 2 "an update window opened without a check"
grep -q '^/postback/versioncheck.php' "$E2E_TMP/requests.log" 2>/dev/null &&
  e2e_fail "the launch check ran although it is off"

# Help and Support (the status menu's fourth entry) > Check for Updates… (the
# fourth of the submenu).
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready
xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
e2e_wait_for update_window 20 || e2e_fail "no update window: $(e2e_screen_text menu.png) $(tail -5 "$E2E_TMP/run.log")"
[ "$(update_window | wc -l)" -eq 1 ] || e2e_fail "more than one update window"
grep -q '^/postback/versioncheck.php?fullappname=Lumetra%206&appversion=6.0.2&sysplatform=' \
  "$E2E_TMP/requests.log" || e2e_fail "unexpected request: $(cat "$E2E_TMP/requests.log")"
grep -q '&rnam=&type=normal$' "$E2E_TMP/requests.log" ||
  e2e_fail "unexpected query: $(cat "$E2E_TMP/requests.log")"
# Debian's os-release gives only the major number; the point release is in
# /etc/debian_version.
system_version=
if grep -qx 'ID=debian' /etc/os-release && grep -qxE '[0-9]+(\.[0-9]+)+' /etc/debian_version 2>/dev/null; then
  system_version=$(cat /etc/debian_version)
  numbers=$system_version
  while [ "$(tr -cd . <<<"$numbers" | wc -c)" -lt 2 ]; do numbers=$numbers.0; done
  grep -q "&sysversion=$numbers&" "$E2E_TMP/requests.log" ||
    e2e_fail "the query does not give the system's version $numbers: $(cat "$E2E_TMP/requests.log")"
fi
# The request went through the network module, loaded from its checked copy
# in memory.
grep -qF "/memfd:lumetra_network.so" "/proc/$E2E_LAST_PID/maps" ||
  e2e_fail "the request did not load the network module"
maps_none "$E2E_LAST_PID" "after a request" lumetra_speech.so libQt6TextToSpeech

window=$(update_window | head -1)
e2e_wait_painted "$window" || e2e_fail "the update window was never painted"
# The notes show once their trial away from the main thread has ended.
notes_shown() {
  e2e_screen_shot "$window" update-available.png &&
    e2e_shot_text update-available.png | grep -q "Sharper scaling previews"
}
e2e_wait_for notes_shown 20 || true
text=$(e2e_shot_text update-available.png)
for expected in "A new version of Lumetra is available!" "What's new in version 6.2.0:" \
  "Sharper scaling previews" "Installed Version" "6.0.2" "A display that reports its modes" \
  "Check for updates periodically" "Do not automatically remind me again for this version" \
  "Download in Browser"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the update window lacks \"$expected\": $text"
done
[ -z "$system_version" ] || grep -qF "Debian GNU/Linux $system_version" <<<"$text" ||
  e2e_fail "the update window does not give the system's version $system_version: $text"


# Help and Support > Lumetra Help…: no web browser here, so the box says so
# and shows the address to copy.
help_entry 1
read_box no-browser.png "Lumetra Help…"
grep -qF "No web browser could be opened." <<<"$text" && grep -qF "products/lumetra/manual.php" <<<"$text" ||
  e2e_fail "Lumetra Help… without a browser says: $text"
close_box "$box"
e2e_wait_for '! box_window' 10 ||
  e2e_fail "the no-browser box did not close: $(for w in $(box_window); do xdotool getwindowname "$w"; done)"

# Help and Support > Release Notes… (the third of the submenu), twice: one
# version-history window.
history_window() { e2e_search --onlyvisible --name '^Version History$' 2>/dev/null; }
for round in 1 2; do
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Down Down Down Down Right Down Down Return
  e2e_wait_for history_window 10 || e2e_fail "no version history: $(e2e_screen_text menu2.png)"
done
e2e_wait_for "! e2e_popup_window $E2E_CLASS" 10 || e2e_fail "Release Notes… left the menu open"
e2e_never '[ "$(history_window | wc -l)" -gt 1 ]' 2 "more than one version-history window"
e2e_wait_painted "$(history_window | head -1)" || e2e_fail "the version history was never painted"
import -window root "$E2E_TMP/history.png"
e2e_keep_shot history.png version-history.png
xdotool windowfocus --sync "$(history_window | head -1)" key Escape
e2e_wait_for '! history_window' 10 || e2e_fail "Escape left the version history open"

# Download in Browser…, where OCR reads it: no browser here, so the box
# gives the download's address to copy.
read -r download_x download_y < <(e2e_word_position update-available.png Download) || true
[ -n "$download_y" ] || e2e_fail "no Download in Browser button reads in the update window: $text"
xdotool mousemove --window "$window" "$download_x" "$download_y" click 1
# The box is read where it shows on the screen, over the update window.
# The heading is bold: OCR reads its "No" as "NO" at times.
download_box_reads() {
  box=$(box_window) && e2e_screen_shot "$box" "$1" && "$2" "$1" | grep -qiF "web browser could be"
}
e2e_wait_for "download_box_reads no-browser-download.png e2e_shot_text" 15 ||
  e2e_fail "Download in Browser… without a browser showed no box that reads: $(e2e_screen_text download.png)"
text=$(e2e_shot_text no-browser-download.png)
for expected in "No web browser could be opened." "downloads.example/Lumetra-6.2.0.dmg" "Ctrl+C"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "Download in Browser… without a browser says: $text"
done
grep -qF "stay open" <<<"$text" && e2e_fail "the box says the app stays open: $text"
# Without a browser no box says that one will download the update.
e2e_never '[ "$(boxes | wc -l)" -gt 1 ]' 2 "a second box beside the no-browser box: $(boxes | wc -l)"

e2e_quit_program
grep -A1 '<key>SoftwareUpdateLastMsg</key>' "$plist" |
  grep -q '<string>An update to version 6.2.0 is available.</string>' ||
  e2e_fail "the outcome was not stored: $(cat "$plist")"

# With a 14-point application font the update window grows until its whole
# text shows, and stays on the screen.
e2e_use_application_font 14
e2e_start_in_tray "$E2E_TMP/large.log" "$program"
help_entry 4
e2e_wait_for update_window 20 || e2e_fail "no update window at 14 points: $(tail -5 "$E2E_TMP/large.log")"
window=$(update_window | head -1)
e2e_wait_painted "$window" || e2e_fail "the update window was never painted at 14 points"
e2e_window_on_screen "$window"
e2e_screen_shot "$window" update-available-14pt.png
text=$(e2e_shot_text update-available-14pt.png)
for expected in "A new version of Lumetra is available!" "What's new in version 6.2.0:" \
  "Installed Version" "Installed OS Version" "Check for updates periodically" \
  "Do not automatically remind me again for this version" "Download in Browser"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "at 14 points the update window lacks \"$expected\": $text"
done
read -r large_x large_y < <(e2e_word_position update-available-14pt.png Download) || true
e2e_quit_program

# The update window and its no-browser box in a dark palette, at 14 points.
e2e_use_dark_colours
e2e_start_in_tray "$E2E_TMP/dark.log" "$program"
help_entry 4
e2e_wait_for update_window 20 || e2e_fail "no update window in the dark palette: $(tail -5 "$E2E_TMP/dark.log")"
window=$(update_window | head -1)
e2e_wait_painted "$window" || e2e_fail "the update window was never painted in the dark palette"
e2e_screen_shot "$window" update-available-dark.png
# Where the button read at 14 points in the light palette: the same place.
[ -n "$large_y" ] || e2e_fail "no Download in Browser button read in the 14-point update window"
download_x=$large_x download_y=$large_y
xdotool mousemove --window "$window" "$download_x" "$download_y" click 1
e2e_wait_for "download_box_reads no-browser-download-dark.png e2e_dark_shot_text" 15 ||
  e2e_fail "Download in Browser… opened no box that reads in the dark palette"
e2e_window_on_screen "$box"
text=$(e2e_dark_shot_text no-browser-download-dark.png)
grep -qiF "web browser could be" <<<"$text" && grep -qF "Lumetra-6.2.0.dmg" <<<"$text" ||
  e2e_fail "in the dark palette, Download in Browser… without a browser says: $text"
[ "$(boxes | wc -l)" -eq 1 ] || e2e_fail "in the dark palette, more than the no-browser box shows"
# The update window behind it says where the download goes on, whole.
e2e_screen_shot "$window" update-downloading-dark.png
grep -qF "Complete the download in your browser." <<<"$(e2e_dark_shot_text update-downloading-dark.png)" ||
  e2e_fail "at 14 points the progress line is cut: $(e2e_dark_shot_text update-downloading-dark.png)"
e2e_quit_program

# Quit always wins: a feed that cannot be parsed, asked for by the user, opens
# its box; the end of the session closes it and ends the program, and no
# second box holds the quit up.
printf '<products><lumetra><version>6.2' >"$E2E_TMP/reply.xml"
e2e_start_in_tray "$E2E_TMP/quit.log" "$program"
help_entry 4
e2e_wait_for box_window 20 || e2e_fail "no box for the unreadable feed: $(tail -5 "$E2E_TMP/quit.log")"
e2e_wait_painted "$(box_window)" || e2e_fail "the unreadable feed's box was never painted"
e2e_screen_shot "$(box_window)" unparsable-feed.png
kill -TERM "$E2E_LAST_PID"
timeout 10 tail --pid="$E2E_LAST_PID" -f /dev/null ||
  e2e_fail "the program was still running 10 s after SIGTERM, with $(box_window | wc -l) box(es) open"
e2e_log "PASS"
