#!/usr/bin/env bash
# Start-ups that cannot go on end with their message, a failure status and a
# clean shutdown, never a crash, and save nothing: without a tray, without an
# X server (or with one that cannot be reached), with too little free space on the startup disk and without a home
# folder; and a preferences folder that cannot be written does not stop the
# program.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
prefs="$XDG_CONFIG_HOME/preferences/com.tesmer.lumetra.plist"
marker="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports/RunningSession.txt"

saved() { [ -f "$prefs" ] && grep -q "<key>LastVersion</key>" "$prefs"; }

# Runs the program to its end; fails unless it exits with status 1 after
# printing the message, without saving and with the shutdown marked clean.
expect_failure() {
  local name=$1 message=$2; shift 2
  local status=0
  timeout 30 "$@" >"$E2E_TMP/$name.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || e2e_fail "$name: exit status $status: $(cat "$E2E_TMP/$name.log")"
  grep -qF "$message" "$E2E_TMP/$name.log" || e2e_fail "$name: no message: $(cat "$E2E_TMP/$name.log")"
  if saved; then e2e_fail "$name: the preferences were saved"; fi
  [ ! -e "$marker" ] || e2e_fail "$name: the shutdown was not marked clean"
  e2e_log "$name: ended with its message"
}

# No X server at all, or one that is not there: the message names what is
# missing and goes to the standard error stream.
unset DISPLAY
expect_failure no-display "cannot reach an X display: the DISPLAY variable is not set" "$program"
absent=20
while [ -e "/tmp/.X11-unix/X$absent" ] || [ -e "/tmp/.X$absent-lock" ]; do absent=$((absent + 1)); done
DISPLAY=":$absent" expect_failure unreachable-display "cannot reach the X display \":$absent\"" "$program"
for name in no-display unreachable-display; do
  if grep -q "tray" "$E2E_TMP/$name.log"; then e2e_fail "$name: $(cat "$E2E_TMP/$name.log")"; fi
done

# Qt's platform without a display, chosen on the command line: the start-up's
# own checks say what stops them on the standard error stream.
headless=(-platform offscreen)
low="$E2E_TMP/low-disk.json"
printf '{"displays": [], "bootVolume": {"name": "Data \\"Disk\\"", "freeBytes": 9999999}}\n' >"$low"
expect_failure low-disk \
  'A minium of 100 MB of free hard drive space is required on the startup disk "Data "Disk"" to use Lumetra 6.' \
  "$program" "${headless[@]}" --simulated-platform "$low"

HOME="$E2E_TMP/no-such-home" expect_failure no-home \
  "Lumetra 6 could not launch because the home folder could not be accessed." "$program" "${headless[@]}"

# The same where the program's folders would lie inside that missing home:
# it is not created by the way.
(
  unset XDG_CONFIG_HOME XDG_DATA_HOME
  HOME="$E2E_TMP/missing-home" expect_failure no-home-folders-inside \
    "Lumetra 6 could not launch because the home folder could not be accessed." "$program" \
    "${headless[@]}"
)
[ ! -e "$E2E_TMP/missing-home" ] || e2e_fail "the missing home folder was created: $(find "$E2E_TMP/missing-home")"

# An X server without a tray on a screen lower than a message box, with a
# window manager: the message box, titled with the product's name, lies on
# the screen with its whole frame, ending at least 8 pixels above the bottom,
# shows no menu bar and cannot be maximised. It is shown until dismissed by the
# user, or until the session ends (SIGTERM), which saves nothing either; the
# start-up failed both ways. Too little free space shows its box the same way.
E2E_SCREEN=800x170x24 e2e_start_xvfb
e2e_start_window_manager
box=""
find_box() { box=$(e2e_search --onlyvisible --class lumetra | head -1); [ -n "$box" ]; }
# The box of the run $1 as the user sees it.
check_box() {
  local name=$1 top bottom text
  title=$(xdotool getwindowname "$box")
  [ "$title" = Lumetra ] || e2e_fail "$name: the message box is titled \"$title\""
  read -r top bottom <<<"$(e2e_frame_span "$box")"
  [ "$top" -ge 0 ] && [ "$bottom" -le 170 ] ||
    e2e_fail "$name: the box's frame spans y $top to $bottom on a screen 170 high"
  if e2e_allowed_actions "$box" | grep -q MAXIMIZE; then
    e2e_fail "$name: the box can be maximised: $(e2e_allowed_actions "$box" | tr '\n' ' ')"
  fi
  if e2e_has_menu_bar "$box"; then e2e_fail "$name: the box shows a menu bar"; fi
  e2e_screen_shot "$box" "$name.png"
  e2e_log "$name: box at y $top to $bottom"
}
# The last run with a 14-point application font: a taller text, cut the same.
runs=("no-tray-Return" "no-tray-TERM" "low-disk-shown-Return" "no-tray-14pt-Return")
for name in "${runs[@]}"; do
  ending=${name##*-}
  [[ $name == *14pt* ]] && e2e_use_application_font 14
  if [[ $name == low-disk* ]]; then
    e2e_start_program "$E2E_TMP/$name.log" "$program" --simulated-platform "$low"
  else
    e2e_start_program "$E2E_TMP/$name.log" "$program"
  fi
  pid=$E2E_LAST_PID
  e2e_wait_for find_box 20 || e2e_fail "$name: no message box: $(cat "$E2E_TMP/$name.log")"
  e2e_wait_painted "$box" || e2e_fail "$name: the message box was never painted"
  check_box "$name"
  if [ "$name" = no-tray-Return ]; then
    # It says what is missing and what to do, not to restart.
    e2e_window_shot "$box" no-tray.png
    text=$(OMP_THREAD_LIMIT=1 tesseract "$E2E_TMP/no-tray.png" - 2>/dev/null | tr -s ' \n' ' ')
    for words in 'No system tray was found' 'lives in the system tray' 'KDE Plasma'; do
      grep -qF "$words" <<<"$text" || e2e_fail "the no-tray box lacks \"$words\": $text"
    done
    if grep -qiE 'menu bar|restart' <<<"$text"; then e2e_fail "the no-tray box reads: $text"; fi
  fi
  if [ "$ending" = Return ]; then
    xdotool windowfocus --sync "$box" key Return
  else
    kill -TERM "$pid"
  fi
  status=0
  timeout 20 tail --pid="$pid" -f /dev/null || e2e_fail "$name: still running"
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || e2e_fail "$name: exit status $status: $(cat "$E2E_TMP/$name.log")"
  [ ! -e "$marker" ] || e2e_fail "$name: the shutdown was not marked clean"
  if saved; then e2e_fail "$name: saved"; fi
  e2e_log "$name: ended with its message"
done

# A preferences folder that cannot be made (a file holds its name): the
# preferences are only logged as unsaved; the program runs in the tray and
# the end of the session still ends it cleanly.
e2e_start_tray_host
mv "$XDG_CONFIG_HOME" "$E2E_TMP/config-aside"
mkdir -p "$XDG_CONFIG_HOME" && touch "$XDG_CONFIG_HOME/preferences"
e2e_start_program "$E2E_TMP/no-preferences-folder.log" "$program"
pid=$E2E_LAST_PID
e2e_wait_for "e2e_tray_icon_window lumetra" 20 ||
  e2e_fail "no-preferences-folder: no tray icon: $(cat "$E2E_TMP/no-preferences-folder.log")"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || e2e_fail "no-preferences-folder: exit status $status"
[ ! -e "$marker" ] || e2e_fail "no-preferences-folder: the shutdown was not marked clean"
[ -f "$XDG_CONFIG_HOME/preferences" ] || e2e_fail "no-preferences-folder: the blocking file was replaced"
rm -rf "$XDG_CONFIG_HOME" && mv "$E2E_TMP/config-aside" "$XDG_CONFIG_HOME"
e2e_log "passed"
