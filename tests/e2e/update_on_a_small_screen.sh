#!/usr/bin/env bash
# The update window of the tests' copy of the program, against the local
# stand-in of the maker's web service (as in software_update.sh), on a
# 1024x600 screen under a 32-pixel top panel, with openbox: at the default
# font, at 14 points and at 14 points in a dark palette its frame lies in the
# free area, and every text of it is read whole, its buttons among them; its
# release notes, of 30 versions, wrap inside their box beside its scroll bar
# and never scroll sideways. With E2E_SHOTS set, the screenshots are kept
# there.
program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
export E2E_SCREEN=1024x600x24
e2e_begin
small_desktop() {
  e2e_start_xvfb
  e2e_start_window_manager
  e2e_start_top_panel
  e2e_skip_welcome '<key>CheckUpdatesAtStartup</key>' '<false/>'
}
# The shared reply, with the notes of 30 versions after its own.
python3 - "$here/lib/update_reply.xml" "$(python3 "$here/lib/long_pages.py" notes)" \
  >"$E2E_TMP/reply.xml" <<'PY'
import sys
reply = open(sys.argv[1], encoding="utf-8").read()
sys.stdout.write(reply.replace("</table></div>", "</table>%s</div>" % sys.argv[2], 1))
PY
E2E_DESKTOP=small_desktop e2e_local_service "$program" "$E2E_TMP/reply.xml"

update_window() { e2e_search --onlyvisible --name '^Update Available$' 2>/dev/null; }
# Help and Support (the status menu's fourth entry) > Check for Updates….
check_for_updates() {
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
}

# Round $1: the window opens, lies in the free area and reads whole.
round() {
  local name=$1 read_text=$2 window text left top right bottom x y
  e2e_start_in_tray "$E2E_TMP/$name.log" "$program"
  check_for_updates
  e2e_wait_for update_window 20 || e2e_fail "$name: no update window: $(tail -5 "$E2E_TMP/$name.log")"
  window=$(update_window | head -1)
  e2e_wait_painted "$window" || e2e_fail "$name: the update window was never painted"
  read -r left top right bottom <<<"$(e2e_outer_frame "$window")"
  [ "$left" -ge 0 ] && [ "$top" -ge 32 ] && [ "$right" -le 1024 ] && [ "$bottom" -le 600 ] ||
    e2e_fail "$name: the frame spans $left $top $right $bottom, outside 0 32 1024 600"
  # The notes show once their trial away from the main thread has ended.
  e2e_wait_for "e2e_screen_shot $window update-$name.png &&
    e2e_word_position update-$name.png Sharper | grep -q ." 20 ||
    e2e_fail "$name: the release notes never showed"
  text=$("$read_text" "update-$name.png")
  for expected in "A new version of Lumetra is available!" "Installed Version" \
    "Installed OS Version" "Requirements" "Check for updates periodically" \
    "Do not automatically remind me again for this version" "Download in Browser"; do
    grep -qF "$expected" <<<"$text" || e2e_fail "$name: the update window lacks \"$expected\": $text"
  done
  read -r x y < <(e2e_word_position "update-$name.png" Sharper)
  e2e_page_wraps_inside "$window" "$x" "$y" "$name: the release notes"
  e2e_quit_program
}

round default e2e_shot_text
e2e_use_application_font 14
round 14pt e2e_shot_text
e2e_use_dark_colours
round 14pt-dark e2e_dark_shot_text
e2e_log "PASS"
