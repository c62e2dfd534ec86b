#!/usr/bin/env bash
# The program against the local stand-in for the maker's web service (see
# web_notice.sh), with pages whose every glyph costs the framework's layout
# much: one word of 100,000 characters alternating a right-to-left and a
# left-to-right letter, 25,000 flags, one letter under 100,000 accents,
# 25,000 hands of a skin tone and 9,000 families joined by zero-width
# joiners. Each is shown as a notice and as the release notes of the update
# window (the launch check on). Whatever the page, its window shows, the
# menu opens within a few seconds while the page is being prepared, once it
# shows and after each resize of the window, and the end of the session
# (SIGTERM) ends the program within five seconds. A notice of a long address
# is copied as it reads, and so are its references to no character, as the
# replacement character. Shown again at 14 points in a dark palette.
program=${LUMETRA_SERVICE_PROGRAM:-$1}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
# The pages: a name, a heading and the text under it.
python3 - "$E2E_TMP" <<'PY'
import sys
folder = sys.argv[1]
pages = {
    "mixed": ("One long word", "\u05d0a" * 50000),
    "flags": ("Flags", "".join(chr(0x1F1E6 + i % 26) + chr(0x1F1E6 + i // 26 % 26)
                               for i in range(25000))),
    "accents": ("Accents", "a" + "\u0301" * 100000),
    "hands": ("Hands", "".join("\U0001F44B" + chr(0x1F3FB + i % 5) for i in range(25000))),
    "families": ("Families", "\U0001F468\u200d\U0001F469\u200d\U0001F467\u200d\U0001F466" * 9000),
    "address": ("Where to read more",
                "https://www.tesmer.example/support/notices/2026/lumetra-display-modes/"
                "details?topic=hidpi-scaling&edition=linux-x11&section=refresh-rates"),
}
# References to nothing, to half of a surrogate pair and past Unicode, and
# how a copy reads them.
none = ("no&#0;thing&#x0;, half&#xD800;, past&#x110000;",
        "no\ufffdthing\ufffd, half\ufffd, past\ufffd")
for name, (heading, text) in pages.items():
    page = "<h2>%s</h2><p>%s</p>" % (heading, text)
    if name == "address":
        page += "<p>%s</p>" % none[0]
        with open("%s/copy-%s" % (folder, name), "w", encoding="utf-8") as f:
            f.write("%s\n%s\n%s" % (heading, text, none[1]))
    with open("%s/notice-%s.xml" % (folder, name), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<announcements><latestnotice>'
                '<UUID>1</UUID><message><![CDATA[%s]]></message></latestnotice>'
                '</announcements>' % page)
    with open("%s/notes-%s.xml" % (folder, name), "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<products><lumetra>'
                '<version>6.2.0</version><macpath>https://downloads.example/Lumetra.dmg</macpath>'
                '<releasenotes><![CDATA[<div class="releasenotes"><table><tr><td>%s</td></tr>'
                '</table><p>%s</p></div>]]></releasenotes></lumetra></products>' % (heading, text))
    with open("%s/text-%s" % (folder, name), "w", encoding="utf-8") as f:
        f.write(text)
PY
cp "$E2E_TMP/notice-mixed.xml" "$E2E_TMP/reply.xml"
e2e_local_service "$program" "$E2E_TMP/reply.xml"
plist="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
uuid=4712

update_window() { e2e_search --onlyvisible --name '^Update Available$' 2>/dev/null; }
notice_window() { e2e_windows_wider_than 640 '^Update Available$'; }

# The menu opens within a few seconds of a click ($1 says when), far less
# than a page's layout on the main thread took, and closes again. A closed
# menu's window goes before the program has left the menu, and a press
# until then is ignored: a user would press again.
menu_answers() {
  local end=$(($(date +%s) + 5))
  until xdotool mousemove --window "$E2E_ICON" 4 4 click 1 &&
    e2e_wait_for "e2e_popup_window $E2E_CLASS" 1; do
    [ "$(date +%s)" -lt "$end" ] || e2e_fail "the menu did not open $1"
  done
  xdotool key Escape
  e2e_wait_for "! e2e_popup_window $E2E_CLASS" 10 || e2e_fail "the menu did not close $1"
}

# Shows the page $2 as the kind $1 (notice or notes) with the words $3 and
# $4 of its window, answers the menu all along, and ends the program by
# SIGTERM; the window's screenshot is kept as $5, read with $6, and $7, when
# given, checks the window further.
show_and_end() {
  local kind=$1 name=$2 shot=$5 read=$6 window text heading
  local run="$kind $name"
  # Closing a notice acknowledges it: each start is sent another.
  uuid=$((uuid + 1))
  sed "s#<UUID>[0-9]*<#<UUID>$uuid<#" "$E2E_TMP/$kind-$name.xml" >"$E2E_TMP/reply.xml"
  e2e_start_in_tray "$E2E_TMP/$shot.log" "$program"
  local find=notice_window
  [ "$kind" = notes ] && find=update_window
  e2e_wait_for "$find" 20 || e2e_fail "no window for the $run: $(tail -5 "$E2E_TMP/$shot.log")"
  window=$($find | sed -n 1p)
  menu_answers "while the $run is prepared"
  e2e_wait_painted "$window" || e2e_fail "the window of the $run was never painted"
  menu_answers "while the $run shows"
  # Narrower than designed (as far as the window goes), then wider: the page
  # is laid out again at each width.
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool windowsize --sync "$window" 400 "$HEIGHT"
  menu_answers "after the window of the $run was narrowed"
  xdotool windowsize --sync "$window" 1100 "$HEIGHT"
  menu_answers "after the window of the $run was widened"
  xdotool windowsize --sync "$window" "$WIDTH" "$HEIGHT"
  e2e_wait_painted "$window" || e2e_fail "the window of the $run was never painted again"
  e2e_screen_shot "$window" "$shot"
  text=$("$read" "$shot")
  heading=$(sed -n 's#.*<\(h2\|td\)>\([^<]*\)</\(h2\|td\)>.*#\2#p' "$E2E_TMP/$kind-$name.xml")
  for expected in "$3" "$4"; do
    grep -qF "$expected" <<<"$text" || e2e_fail "the window of the $run lacks \"$expected\": $text"
  done
  # Release notes are dark on light in every palette.
  [ "$read" = e2e_shot_text ] || text+=$(e2e_shot_text "$shot")
  grep -qF "$heading" <<<"$text" || grep -qE "could not be shown|too long to be shown" <<<"$text" ||
    e2e_fail "the window of the $run shows neither its page nor that it could not: $text"
  if [ -n "${7:-}" ]; then "$7" "$window" "$name"; fi
  kill -TERM "$E2E_LAST_PID"
  timeout 5 tail --pid="$E2E_LAST_PID" -f /dev/null ||
    e2e_fail "SIGTERM did not end the program in 5 s with the $run"
}

# Select All and Copy in the window $1: what the clipboard holds, as plain
# text and as HTML, is the page's text ($2) as it reads, without the break
# opportunities the viewer gave its long words, and with no NUL.
copied_as_it_reads() {
  local plain html nuls type
  xdotool windowfocus --sync "$1" key ctrl+a ctrl+c
  e2e_wait_for "xclip -o -selection clipboard >/dev/null" 10 || e2e_fail "nothing was copied"
  for type in UTF8_STRING text/html; do
    nuls=$(xclip -o -selection clipboard -t "$type" | tr -dc '\000' | wc -c)
    [ "$nuls" = 0 ] || e2e_fail "the copy as $type holds $nuls NULs"
  done
  plain=$(xclip -o -selection clipboard)
  [ "$plain" = "$(cat "$E2E_TMP/copy-$2")" ] ||
    e2e_fail "the copied text is not the notice's: $(od -c <<<"$plain" | head -20)"
  html=$(xclip -o -selection clipboard -t text/html)
  grep -qF "$(sed 's/&/\&amp;/g' "$E2E_TMP/text-$2")" <<<"$html" ||
    e2e_fail "the copied HTML lacks the address: $html"
  e2e_log "the notice's address was copied as it reads"
}

if ! command -v xclip >/dev/null; then
  e2e_log "xclip is not installed: the copy of an address is left out"
  copy=
else
  copy=copied_as_it_reads
fi
show_and_end notice address "Important notice from Tesmer Software!" Done notice-address.png \
  e2e_shot_text "$copy"
# Release notes come from the launch check.
sed -i 's#^</dict>$#\t<key>CheckUpdatesAtStartup</key>\n\t<true/>\n</dict>#' "$plist"
for name in mixed flags accents hands families; do
  show_and_end notice "$name" "Important notice from Tesmer Software!" Done \
    "notice-$name.png" e2e_shot_text
  e2e_log "a notice of $name shown, its menu answered, SIGTERM obeyed"
  show_and_end notes "$name" "What's new in version 6.2.0:" "Download in Browser" \
    "notes-$name.png" e2e_shot_text
  e2e_log "release notes of $name shown, the menu answered, SIGTERM obeyed"
done
e2e_use_application_font 14
e2e_use_dark_colours
for name in mixed flags; do
  show_and_end notice "$name" "Important notice from Tesmer Software!" Done \
    "notice-$name-dark-14pt.png" e2e_dark_shot_text
  show_and_end notes "$name" "What's new in version 6.2.0:" "Download in Browser" \
    "notes-$name-dark-14pt.png" e2e_dark_shot_text
done
e2e_log "the same at 14 points in a dark palette"
e2e_log "PASS"
