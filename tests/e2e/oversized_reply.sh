#!/usr/bin/env bash
# The update check of the tests' copy of the program against a local stand-in
# for the maker's web service (reached as in software_update.sh) whose answer
# is far larger than a feed: 20 MB as sent, then a gigabyte of zeros packed
# into a megabyte with gzip and with deflate. Each time Check for Updates…
# opens at once a box that says the service was reached and its answer was
# far larger than expected; answered, the next check works. With a 14-point
# font and dark colours the box still shows its whole text. At the end of the
# session, with the box open, the program ends cleanly.
program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
reply="$E2E_TMP/reply.xml"
cat >"$E2E_TMP/feed.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<products><lumetra><version>6.0.2</version></lumetra></products>
XML
cp "$E2E_TMP/feed.xml" "$reply"
e2e_local_service "$program" "$reply"
plist="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
# No check at launch: each one comes from the menu.
sed -i 's#^</dict>$#\t<key>CheckUpdatesAtStartup</key>\n\t<false/>\n</dict>#' "$plist"

# The replies: $1 is "plain", "gzip" or "deflate".
oversized() {
  rm -f "$reply.headers"
  if [ "$1" = plain ]; then
    head -c $((20 * 1024 * 1024)) /dev/zero | tr '\0' ' ' >"$reply"
    return
  fi
  python3 - "$1" "$reply" <<'PY'
import sys, zlib
packer = zlib.compressobj(9, zlib.DEFLATED, 31 if sys.argv[1] == "gzip" else 15)
zeros = bytes(1024 * 1024)
with open(sys.argv[2], "wb") as out:
    for _ in range(1024):
        out.write(packer.compress(zeros))
    out.write(packer.flush())
PY
  echo "Content-Encoding: $1" >"$reply.headers"
}
feed() {
  rm -f "$reply.headers"
  cp "$E2E_TMP/feed.xml" "$reply"
}

# Help and Support > Check for Updates… of the status menu.
check_for_updates() {
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
}
# Waits for the box of a check (far sooner than the request's 60-second
# timeout), keeps its picture as $1 and reads its text, in one line, into
# text; $2 reads a dark picture. The box's id goes to box.
read_box() {
  e2e_wait_for e2e_box_window 20 || e2e_fail "no box for $1: $(tail -5 "$log")"
  box=$(e2e_box_window)
  e2e_wait_painted "$box" || e2e_fail "the box for $1 was never painted"
  e2e_screen_shot "$box" "$1.png"
  text=$(${2:-e2e_shot_text} "$1.png" | tr -s '\n' ' ')
}
# The box's words for an answer past the limit.
expect_too_large() {
  grep -qF "reached the update service, but the server's answer was far larger than expected" \
    <<<"$text" || e2e_fail "the box for $1 says: $text"
  grep -qF "could not reach" <<<"$text" && e2e_fail "the box for $1 says the service was not reached: $text"
  return 0
}
answer_box() {
  xdotool windowfocus --sync "$box" key Return
  e2e_wait_for '! e2e_box_window' 10 || e2e_fail "the box for $1 did not close"
}

log="$E2E_TMP/run.log"
e2e_start_in_tray "$log" "$program"
for kind in plain gzip deflate; do
  oversized "$kind"
  check_for_updates
  read_box "too-large-$kind"
  expect_too_large "a $kind reply past the limit"
  answer_box "a $kind reply past the limit"
  grep -A1 '<key>SoftwareUpdateLastMsg</key>' "$plist" |
    grep -qF "<string>The update service's answer could not be used.</string>" ||
    e2e_fail "after a $kind reply past the limit the pane's line is: $(grep -A1 SoftwareUpdateLastMsg "$plist")"
  # The next check works.
  feed
  check_for_updates
  read_box "next-check-$kind"
  grep -qF "No new software updates were available." <<<"$text" ||
    e2e_fail "the check after a $kind reply past the limit says: $text"
  answer_box "the check after a $kind reply past the limit"
done
e2e_quit_program

# Larger and darker: the whole text still shows. Then, with the box open, the
# end of the session ends the program, and nothing of the reply is used
# after it went (a sanitized build would say so in the log).
e2e_use_application_font 14
e2e_use_dark_colours
log="$E2E_TMP/large-dark.log"
e2e_start_in_tray "$log" "$program"
oversized gzip
check_for_updates
read_box too-large-14pt-dark e2e_dark_shot_text
expect_too_large "a reply past the limit at 14 points in dark colours"
grep -qF "Try again later." <<<"$text" || e2e_fail "at 14 points the box is cut: $text"
e2e_window_on_screen "$box"
kill -TERM "$E2E_LAST_PID"
status=0
timeout 20 tail --pid="$E2E_LAST_PID" -f /dev/null || e2e_fail "the program did not quit with the box open"
wait "$E2E_LAST_PID" || status=$?
[ "$status" -eq 0 ] || e2e_fail "the program ended with status $status: $(tail -20 "$log")"
grep -E 'AddressSanitizer|runtime error' "$log" && e2e_fail "a fault after a reply past the limit"
e2e_log "PASS"
