#!/usr/bin/env bash
# The update check of the real program against a local stand-in for the
# maker's web service, reached as in web_notice.sh: the service's host name
# resolves to 127.0.0.1 and a CA made here is the only one trusted, in private
# namespaces of this test. With the launch check off, Help and Support >
# Check for Updates… of the status menu asks the feed, which offers a newer
# version: one update window with its texts. Release Notes… then opens one
# version-history window, however often it is chosen.
program=$1
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
cat >"$E2E_TMP/reply.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<products>
  <lumetra>
    <version>6.2.0</version>
    <macpath>https://downloads.example/Lumetra-6.2.0.dmg</macpath>
    <requirements_mac>A display that reports its modes</requirements_mac>
    <requirements_mac_sysvers>10.15</requirements_mac_sysvers>
    <releasenotes><![CDATA[<div class="releasenotes"><table><tr><td colspan="2">Version 6.2.0</td></tr>
<tr><td>New</td><td>Sharper scaling previews</td></tr></table></div><script>alert('no')</script>]]></releasenotes>
  </lumetra>
</products>
XML
e2e_local_service "$program" "$E2E_TMP/reply.xml"
plist="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
# No check at launch: the window must come from the menu.
sed -i 's#^</dict>$#\t<key>CheckUpdatesAtStartup</key>\n\t<false/>\n</dict>#' "$plist"

update_window() { xdotool search --onlyvisible --name '^Update Available$' 2>/dev/null; }

e2e_start_in_tray "$E2E_TMP/run.log" "$program"
sleep 2
update_window >/dev/null && e2e_fail "an update window opened without a check"
grep -q '^/postback/versioncheck.php' "$E2E_TMP/requests.log" 2>/dev/null &&
  e2e_fail "the launch check ran although it is off"

# Help and Support (the status menu's fourth entry) > Check for Updates… (the
# fourth of the submenu).
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_wait_for e2e_shown_menu 10 || e2e_fail "a click opened no menu"
sleep 0.5
xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
e2e_wait_for update_window 20 || e2e_fail "no update window: $(e2e_screen_text menu.png) $(tail -5 "$E2E_TMP/run.log")"
[ "$(update_window | wc -l)" -eq 1 ] || e2e_fail "more than one update window"
grep -q '^/postback/versioncheck.php?fullappname=Lumetra%206&appversion=6.0.2&sysplatform=' \
  "$E2E_TMP/requests.log" || e2e_fail "unexpected request: $(cat "$E2E_TMP/requests.log")"
grep -q '&rnam=&type=normal$' "$E2E_TMP/requests.log" ||
  e2e_fail "unexpected query: $(cat "$E2E_TMP/requests.log")"

sleep 1
window=$(update_window | head -1)
e2e_screen_shot "$window" update-available.png
text=$(e2e_shot_text update-available.png)
for expected in "A new version of Lumetra is available!" "What's new in version 6.2.0:" \
  "Sharper scaling previews" "Installed Version" "6.0.2" "A display that reports its modes" \
  "Check for updates periodically" "Do not automatically remind me again for this version" \
  "Download in Browser"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the update window lacks \"$expected\": $text"
done

# Help and Support > Release Notes… (the third of the submenu), twice: one
# version-history window.
history_window() { xdotool search --onlyvisible --name '^Version History$' 2>/dev/null; }
for round in 1 2; do
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_wait_for e2e_shown_menu 10 || e2e_fail "a click opened no menu"
  sleep 0.5
  xdotool key --delay 120 Down Down Down Down Right Down Down Return
  e2e_wait_for history_window 10 || e2e_fail "no version history: $(e2e_screen_text menu2.png)"
done
sleep 1
[ "$(history_window | wc -l)" -eq 1 ] || e2e_fail "more than one version-history window"
import -window root "$E2E_TMP/history.png"
e2e_keep_shot history.png version-history.png

e2e_quit_program
grep -A1 '<key>SoftwareUpdateLastMsg</key>' "$plist" |
  grep -q '<string>An update to version 6.2.0 is available.</string>' ||
  e2e_fail "the outcome was not stored: $(cat "$plist")"
e2e_log "PASS"
