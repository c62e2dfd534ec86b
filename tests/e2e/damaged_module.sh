#!/usr/bin/env bash
# The tests' copy of the program (built with the local stand-in's address),
# laid out in a prefix whose network module is not the file it was built
# with: cut at 20,000 bytes (which crashed it inside the loader at the first
# connection of every start), another build's (its build ID changed, as after
# an upgrade while the program runs), or missing. Each time the program
# starts and shows its icon despite its launch check, asks the service
# nothing, and Help and Support > Check for Updates… says in a box that the
# installation is damaged or was upgraded and what to do, not that the
# service could not be reached. The box once more with a 14-point font and a
# dark colour scheme. Then the built module's file changed while it is loaded.
program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
e2e_begin
e2e_module_prefix "$program"


for damage in "cut at 20,000 bytes" "another build" "missing" "dark: cut at 20,000 bytes"; do
  rm -f "$module"
  read_text=e2e_shot_text
  case $damage in
    cut* | dark*) head -c 20000 "$built/lumetra_network.so" >"$module" ;;&
    dark*)
      e2e_use_application_font 14
      e2e_use_dark_colours
      read_text=e2e_dark_shot_text
      ;;
    another*)
      e2e_other_build "$built/lumetra_network.so" "$module"
      ;;
  esac
  e2e_log "network module $damage"
  log="$E2E_TMP/run-${damage%%[ :]*}.log"
  e2e_start_in_tray "$log" "$prefix/bin/lumetra"
  pid=$E2E_LAST_PID

  # Help and Support (the status menu's fourth entry) > Check for Updates…
  # (the fourth of its submenu).
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
  e2e_wait_for e2e_box_window 20 || e2e_fail "Check for Updates… opened no box ($damage): $(tail -5 "$log")"
  box=$(e2e_box_window)
  e2e_wait_painted "$box" || e2e_fail "the box was never painted"
  shot="damaged-module-${damage%%[ :]*}.png"
  e2e_screen_shot "$box" "$shot"
  text=$($read_text "$shot" | tr -s '\n ' '  ')
  for expected in "could not check for updates" "did not ask the update service" \
    "installation is damaged" "upgraded while it was running" "quit it and start it again" \
    "reinstall Lumetra"; do
    grep -qF "$expected" <<<"$text" || e2e_fail "the box ($damage) lacks '$expected': $text"
  done
  grep -qi "could not reach" <<<"$text" && e2e_fail "the box ($damage) blames the service: $text"
  kill -0 "$pid" || e2e_fail "the program ended ($damage): $(tail -5 "$log")"
  # A module is loaded from its checked copy in memory, never from the file.
  grep -qF "lumetra_network.so" "/proc/$pid/maps" && e2e_fail "the program mapped the $damage module"
  [ -s "$E2E_TMP/requests.log" ] && e2e_fail "the service was asked: $(cat "$E2E_TMP/requests.log")"
  xdotool windowfocus --sync "$box" key Return
  e2e_wait_for '! e2e_box_window' 10 || e2e_fail "the box did not close"
  e2e_quit_program
done

# The built module, loaded at a first check, then its file rewritten in
# place with another module's bytes (as cp does) or cut: what runs is the
# copy that was checked, so a second check still reaches the service, and
# the program quits in order (it crashed at its quit, or in the loader).
crash="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports"
for change in "rewritten in place" "cut"; do
  cp "$built/lumetra_network.so" "$module"
  e2e_log "network module $change while loaded"
  log="$E2E_TMP/run-${change%% *}.log"
  e2e_start_in_tray "$log" "$prefix/bin/lumetra"
  pid=$E2E_LAST_PID
  for round in 1 2; do
    xdotool mousemove --window "$E2E_ICON" 4 4 click 1
    e2e_menu_ready
    xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
    e2e_wait_for e2e_box_window 20 ||
      e2e_fail "check $round opened no box ($change): $(tail -5 "$log")"
    box=$(e2e_box_window)
    e2e_wait_painted "$box" || e2e_fail "the box was never painted ($change)"
    shot="changed-module-${change%% *}-$round.png"
    e2e_screen_shot "$box" "$shot"
    text=$($read_text "$shot" | tr -s '\n ' '  ')
    # The service's answer, carried by the module.
    grep -qF "Software Update check has been run" <<<"$text" ||
      e2e_fail "check $round ($change) says: $text $(tail -5 "$log")"
    xdotool windowfocus --sync "$box" key Return
    e2e_wait_for '! e2e_box_window' 10 || e2e_fail "the box did not close ($change)"
    [ "$round" -eq 2 ] || case $change in
      rewritten*) cat "$built/lumetra_speech.so" >"$module" ;;
      cut) truncate -s 20000 "$module" ;;
    esac
  done
  grep -qF "/memfd:lumetra_network.so" "/proc/$pid/maps" ||
    e2e_fail "the module was not loaded from its checked copy ($change)"
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "exit status $status at the quit ($change): $(tail -5 "$log")"
  compgen -G "$crash/*Crash*" >/dev/null && e2e_fail "a crash was recorded ($change): $(ls "$crash")"
done
e2e_log "PASS"
