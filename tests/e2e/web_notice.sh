#!/usr/bin/env bash
# The program against a local stand-in for the maker's web service: the
# service's host name (of the tests' copy of the program, built with the
# stand-in's address) resolves to 127.0.0.1 and a CA made here is the only
# one trusted, both in private mount and network namespaces of this test,
# so the program runs as built. A start with one
# notice shows its window; Done acknowledges it; the next start, due for a
# rating prompt, shows the prompt and no notice; a third, with a notice whose
# pictures name /dev/zero, a FIFO and other files, with 30 huge pictures and
# 25 nested tables, and a 14-point application font, shows that notice whole
# without reading them (the program's memory stays small) and its menu opens.
# A notice of 17,800 characters of kanji and kana wraps inside its box,
# beside its scroll bar, at the default font and at 14 points in a dark
# palette. A notice cut for its length, whose style sheets and backgrounds
# name a FIFO and /dev/zero throughout, before its cut and after, shows
# without opening either, and its menu opens.
# The tests' copy of the program, which has the stand-in's address.
program=${LUMETRA_SERVICE_PROGRAM:-$1}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
cat >"$E2E_TMP/reply.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<announcements>
  <latestnotice>
    <UUID>4711</UUID>
    <message><![CDATA[<h2>Planned maintenance</h2><p>The update service is down on Sunday.</p>
<script>alert('no')</script><img src="https://tracker.example/pixel.png">]]></message>
  </latestnotice>
</announcements>
XML
e2e_local_service "$program" "$E2E_TMP/reply.xml"
plist="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"

# Clicks the point $2,$3 of window $1, the y counted from its bottom edge.
click_from_bottom() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove "$((X + $2))" "$((Y + HEIGHT - $3))" click 1
}
# The text of window $1 as OCR reads it from the screen, enlarged; the
# screenshot is kept in $E2E_TMP/$2.
window_text() {
  e2e_screen_shot "$1" "$2"
  e2e_shot_text "$2"
}

# First start: the notice's window.
e2e_start_in_tray "$E2E_TMP/first.log" "$program"
e2e_wait_for "e2e_windows_wider_than 640" 20 || e2e_fail "no notice window: $(tail -5 "$E2E_TMP/first.log")"
notice=$(e2e_windows_wider_than 640 | sed -n 1p)
grep -q '^/postback/checkannouncements.php?productsku=Lumetra%206&shortversion=6.0.2&osname=' \
  "$E2E_TMP/requests.log" || e2e_fail "unexpected request: $(cat "$E2E_TMP/requests.log")"
grep -q '&rnam=&appstore=False&orbisto=False$' "$E2E_TMP/requests.log" ||
  e2e_fail "unexpected query: $(cat "$E2E_TMP/requests.log")"
e2e_wait_painted "$notice" || e2e_fail "the notice window was never painted"
text=$(window_text "$notice" notice.png)
e2e_keep_shot notice.png web-notice.png
for expected in "Important notice from Tesmer Software!" "Planned maintenance" \
  "The update service is down on Sunday." "Ignore" "Remind Later" "Done"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the notice window lacks \"$expected\": $text"
done
[ "$(e2e_windows_wider_than 640 | wc -l)" -eq 1 ] || e2e_fail "more than one notice window"

click_from_bottom "$notice" 640 30  # Done
e2e_wait_for "! e2e_windows_wider_than 640" 10 || e2e_fail "Done did not close the notice"
e2e_quit_program
grep -A1 '<key>WebNoticesAcknowledged</key>' "$plist" | grep -q '<string>4711</string>' ||
  e2e_fail "the notice was not acknowledged: $(cat "$plist")"
e2e_log "notice shown and acknowledged"

# The reply of the notice $1 whose page is the file $2.
notice_reply() {
  python3 - "$1" "$2" >"$E2E_TMP/reply.xml" <<'PY'
import sys
page = open(sys.argv[2], encoding="utf-8").read()
print('<?xml version="1.0" encoding="UTF-8"?>\n<announcements><latestnotice><UUID>%s</UUID>'
      '<message><![CDATA[%s]]></message></latestnotice></announcements>' % (sys.argv[1], page))
PY
}
# A start that shows the notice $1 of the page $2, once OCR (with $4, read
# sparse: glyphs missing from the fonts show as boxes) reads the words $3 of
# it; its window's screenshot is kept as $5 and its id goes to notice. The
# page, taller than its box, wraps inside it, and wrapped is set.
long_notice() {
  local id=$1 X Y WIDTH HEIGHT SCREEN WINDOW
  notice_reply "$id" "$2"
  e2e_start_in_tray "$E2E_TMP/notice-$id.log" "$program"
  e2e_wait_for "e2e_windows_wider_than 640" 20 || e2e_fail "no window for the notice $id: $(tail -5 "$E2E_TMP/notice-$id.log")"
  notice=$(e2e_windows_wider_than 640 | sed -n 1p)
  e2e_wait_for "e2e_screen_shot $notice $5 && $4 $5 --psm 11 | grep -qF '$3'" 20 ||
    e2e_fail "the notice $id never showed \"$3\": $($4 "$5" --psm 11)"
  e2e_keep_shot "$5"
  # In the sanitizers' build every allocation walks its stack, so a page's
  # trial finds it costlier and may show less of it than its box holds:
  # then there is no bar to wrap beside, and the plain build checks it.
  if [ -n "${E2E_SANITIZED:-}" ] && $4 "$5" --psm 11 | grep -qF "too long to be shown here"; then
    e2e_log "the sanitized build shows less of the notice $id than its box holds"
    wrapped=
    return
  fi
  wrapped=1
  eval "$(xdotool getwindowgeometry --shell "$notice")"
  e2e_page_wraps_inside "$notice" $((WIDTH / 2)) $((HEIGHT / 2)) "the notice $id"
}
python3 "$here/lib/long_pages.py" notice >"$E2E_TMP/japanese.html"
long_notice 4720 "$E2E_TMP/japanese.html" Notice e2e_shot_text notice-japanese.png
e2e_quit_program
[ -n "$wrapped" ] && e2e_log "a notice of 17,800 characters of kanji and kana wraps inside its box"

# Second start, the last rating prompt long ago: the prompt, and no notice.
sed -i 's#^</dict>$#\t<key>AppStoreRateLastAsk</key>\n\t<string>2020-01-01T00:00:00Z</string>\n</dict>#' "$plist"
requests=$(wc -l <"$E2E_TMP/requests.log")
e2e_start_in_tray "$E2E_TMP/second.log" "$program"
e2e_wait_for "e2e_windows_wider_than 480" 20 || e2e_fail "no rating prompt: $(tail -5 "$E2E_TMP/second.log")"
prompt=$(e2e_windows_wider_than 480 | sed -n 1p)
e2e_wait_for "[ \$(wc -l <'$E2E_TMP/requests.log') -gt $requests ]" 20 || e2e_fail "no second notice check"
e2e_never "e2e_windows_wider_than 640" 2 "an acknowledged notice was shown again"
text=$(window_text "$prompt" rate.png)
e2e_keep_shot rate.png rating-prompt.png
for expected in "If you enjoy using Lumetra 6, would you mind taking a" "Thanks for your support!" \
  "You have been using Lumetra 6 for 0 days." "Don't Ask Again" "Not Now"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the rating prompt lacks \"$expected\": $text"
done
click_from_bottom "$prompt" 345 30  # Not Now
e2e_wait_for "! e2e_windows_wider_than 480" 10 || e2e_fail "Not Now did not close the prompt"
e2e_quit_program
grep -A1 '<key>AppStoreRateLastAsk</key>' "$plist" | grep -q '2020-01-01' &&
  e2e_fail "the time of the prompt was not recorded"
grep -q '<key>HasRated</key>' "$plist" && e2e_fail "Not Now recorded a rating"
e2e_log "rating prompt shown"

# Third start: a notice whose pictures name files and addresses (a FIFO
# among them, which would hang a reader), holds 30 pictures of 5000x5000
# pixels and 25 nested tables.
mkfifo "$E2E_TMP/fifo.png"
python3 - "$E2E_TMP" >"$E2E_TMP/reply.xml" <<'PY'
import base64, struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = zlib.compress(b"\0" * (5001 * 5000), 9)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 5000, 5000, 8, 0, 0, 0, 0))
       + chunk(b"IDAT", rows) + chunk(b"IEND", b""))
big = '<img src="data:image/png;base64,%s">' % base64.b64encode(png).decode()
tmp = sys.argv[1]
files = "".join('<img src="%s">' % name for name in
                ["/dev/zero", "/etc/passwd", "file:///dev/urandom", "zero.png", tmp + "/fifo.png",
                 "/" + tmp + "/fifo.png", "../fifo.png"])
nested = "<table><tr><td>" * 25 + "Deep inside." + "</td></tr></table>" * 25
print('<?xml version="1.0" encoding="UTF-8"?>\n<announcements><latestnotice><UUID>4712</UUID>'
      '<message><![CDATA[<h2>Pictures left out</h2><p>Nothing below is read.</p>%s%s%s]]>'
      '</message></latestnotice></announcements>' % (files, nested, big * 30))
PY
# The program's resident memory in kB.
rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$E2E_LAST_PID/status"; }
# With a 14-point application font the window grows to show its whole text.
e2e_use_application_font 14
e2e_start_in_tray "$E2E_TMP/third.log" "$program"
e2e_wait_for "e2e_windows_wider_than 640" 20 || e2e_fail "no notice window: $(tail -5 "$E2E_TMP/third.log")"
notice=$(e2e_windows_wider_than 640 | sed -n 1p)
limit=102400
# AddressSanitizer keeps up to 256 MB of freed memory from reuse, besides
# its own bookkeeping.
[ -n "${E2E_SANITIZED:-}" ] && limit=$((limit * 3 + 262144))
# Watched for six seconds: a reader of /dev/zero would pass the bound by then.
e2e_never '! rss=$(rss_kb) || [ -z "$rss" ] || [ "$rss" -ge $limit ]' 6 \
  "the program ended or grew past $limit kB showing the notice"
# The menu opens while the notice shows.
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready "the menu did not open while the notice showed"
xdotool key Escape
e2e_wait_for "! e2e_popup_window $E2E_CLASS" 10 || e2e_fail "the menu did not close"
e2e_wait_painted "$notice" || e2e_fail "the notice window was never painted at 14 points"
text=$(window_text "$notice" pictures.png)
e2e_keep_shot pictures.png web-notice-pictures.png
for expected in "Important notice from Tesmer Software!" "Pictures left out" \
  "Nothing below is read." "Ignore" "Remind Later" "Done"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the notice window lacks \"$expected\": $text"
done
e2e_quit_program
e2e_log "a notice naming /dev/zero and a FIFO, with nested tables and huge pictures, shown under $limit kB"

# A notice past the most a page shows, its style sheets and backgrounds
# naming a FIFO and /dev/zero all through it, at 14 points in a dark
# palette: wherever it is cut, it shows without opening either (a writer
# that opens the FIFO comes through only once a reader has it open) and
# its menu opens.
e2e_use_dark_colours
mkfifo "$E2E_TMP/sheet.css"
(exec 3>"$E2E_TMP/sheet.css" && touch "$E2E_TMP/sheet-opened") &
E2E_PIDS+=($!)
python3 - "$E2E_TMP/sheet.css" >"$E2E_TMP/cut.html" <<'PY'
import sys
fifo = sys.argv[1]
words = "Every display keeps its own modes and names. "
part = ('<p style="background-image:url(%s)">%s</p><style>@import url("/dev/zero");</style>'
        '<p style="background-image:url(/dev/zero)">%s</p><style>@import url("%s");</style>'
        % (fifo, words, words, fifo))
print("<h2>Cut notice</h2>" + part * 800, end="")
PY
long_notice 4730 "$E2E_TMP/cut.html" "Cut notice" e2e_dark_shot_text notice-cut-dark-14pt.png
e2e_never '! rss=$(rss_kb) || [ -z "$rss" ] || [ "$rss" -ge $limit ]' 3 \
  "the program ended or grew past $limit kB showing the cut notice"
xdotool mousemove --window "$E2E_ICON" 4 4 click 1
e2e_menu_ready "the menu did not open while the cut notice showed"
xdotool key Escape
e2e_wait_for "! e2e_popup_window $E2E_CLASS" 10 || e2e_fail "the menu did not close"
[ -e "$E2E_TMP/sheet-opened" ] && e2e_fail "showing the cut notice opened the FIFO it names"
e2e_quit_program
e2e_log "a cut notice naming a FIFO and /dev/zero shown without opening either"

# The notice of kanji and kana at 14 points in a dark palette.
long_notice 4740 "$E2E_TMP/japanese.html" Notice e2e_dark_shot_text notice-japanese-dark-14pt.png
e2e_quit_program
[ -n "$wrapped" ] && e2e_log "the notice of kanji and kana wraps inside its box at 14 points in a dark palette"
e2e_log "PASS"
