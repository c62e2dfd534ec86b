#!/usr/bin/env bash
# The program against the local stand-in for the maker's web service (see
# web_notice.sh), with a notice whose text is one word of 100,000 characters
# alternating a right-to-left and a left-to-right letter: the notice shows
# within the usual time, the menu opens while it shows, and the end of the
# session (SIGTERM) ends the program within five seconds. Shown again at 14
# points in a dark palette.
program=${LUMETRA_SERVICE_PROGRAM:-$1}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
python3 - >"$E2E_TMP/reply.xml" <<'PY'
word = "\u05d0a" * 50000
print('<?xml version="1.0" encoding="UTF-8"?>\n<announcements><latestnotice><UUID>4713</UUID>'
      '<message><![CDATA[<h2>One long word</h2><p>%s</p>]]></message></latestnotice>'
      '</announcements>' % word)
PY
e2e_local_service "$program" "$E2E_TMP/reply.xml"


# Starts the program, waits for the notice and its menu, and ends it by
# SIGTERM; the notice's screenshot is kept as $1 and its text checked.
show_and_end() {
  local shot=$1 notice text
  e2e_start_in_tray "$E2E_TMP/$shot.log" "$program"
  e2e_wait_for "e2e_windows_wider_than 640" 20 ||
    e2e_fail "no notice window: $(tail -5 "$E2E_TMP/$shot.log")"
  notice=$(e2e_windows_wider_than 640 | sed -n 1p)
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready "the menu did not open while the notice showed"
  xdotool key Escape
  e2e_wait_for "! e2e_popup_window $E2E_CLASS" 10 || e2e_fail "the menu did not close"
  e2e_wait_painted "$notice" || e2e_fail "the notice window was never painted"
  e2e_screen_shot "$notice" "$shot"
  text=$("${@:2}" "$shot")
  for expected in "Important notice from Tesmer Software!" "One long word" "Done"; do
    grep -qF "$expected" <<<"$text" || e2e_fail "the notice window lacks \"$expected\": $text"
  done
  kill -TERM "$E2E_LAST_PID"
  timeout 5 tail --pid="$E2E_LAST_PID" -f /dev/null || e2e_fail "SIGTERM did not end the program in 5 s"
}

show_and_end long-word-notice.png e2e_shot_text
e2e_log "a notice of one long word of mixed writing shown, its menu opened, SIGTERM obeyed"
# Closing a notice acknowledges it: the next start is sent another.
sed -i 's#<UUID>4713<#<UUID>4714<#' "$E2E_TMP/reply.xml"
e2e_use_application_font 14
e2e_use_dark_colours
show_and_end long-word-notice-dark-14pt.png e2e_dark_shot_text
e2e_log "the same at 14 points in a dark palette"
e2e_log "PASS"
