#!/usr/bin/env bash
# The tests' copy of the program (built with the local stand-in's address)
# where the system lets no memory file hold code to run (vm.memfd_noexec=2,
# set in a process namespace of this test, which refuses an executable
# memory file with EACCES). Help and Support > Check for Updates… still
# reaches the service: the network module is loaded from a copy in a
# private folder of the runtime folder, gone once loaded, and the debug log
# says so. Another build's module in its place is still refused as a
# damaged installation. Where the runtime folder, ~/.cache and the
# temporary folder are all mounted noexec, the box says that the system
# allows no place to run the module's code, not that the installation is
# damaged; once more with a 14-point font and a dark colour scheme.
program=${LUMETRA_SERVICE_PROGRAM:?the tests\' copy of the program with the stand-in\'s address}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/local_service.bash"
e2e_local_service_namespaces "$0" "$@"
if [ -z "${LUMETRA_E2E_PROCESSES:-}" ]; then
  if ! unshare --pid --fork --mount-proc sh -c 'echo 2 >/proc/sys/vm/memfd_noexec' 2>/dev/null; then
    echo "[e2e] SKIP: no process namespace whose memory files may not hold code (Linux 6.3)" >&2
    exit 77
  fi
  LUMETRA_E2E_PROCESSES=1 exec unshare --pid --fork --mount-proc bash "$0" "$@"
fi
echo 2 >/proc/sys/vm/memfd_noexec
e2e_begin
e2e_module_prefix "$program"
mkdir -p "$HOME/.cache"

# Help and Support (the status menu's fourth entry) > Check for Updates…
# (the fourth of its submenu); prints the text of the box it opens, pictured
# in $1, read by $2, and closes it.
check_for_updates() {
  xdotool mousemove --window "$E2E_ICON" 4 4 click 1
  e2e_menu_ready
  xdotool key --delay 120 Down Down Down Down Right Down Down Down Return
  e2e_wait_for e2e_box_window 20 || e2e_fail "Check for Updates… opened no box ($1): $(tail -5 "$log")"
  local box
  box=$(e2e_box_window)
  e2e_wait_painted "$box" || e2e_fail "the box was never painted ($1)"
  e2e_screen_shot "$box" "$1"
  "$2" "$1" | tr -s '\n ' '  '
  xdotool windowfocus --sync "$box" key Return
  e2e_wait_for '! e2e_box_window' 10 || e2e_fail "the box did not close ($1)"
}

e2e_log "the built module, with no executable memory file"
cp "$built/lumetra_network.so" "$module"
log="$E2E_TMP/run-built.log"
e2e_start_in_tray "$log" "$prefix/bin/lumetra"
pid=$E2E_LAST_PID
text=$(check_for_updates module-copy-built.png e2e_shot_text)
grep -qF "Software Update check has been run" <<<"$text" ||
  e2e_fail "the check says: $text $(tail -5 "$log")"
grep -qF "$XDG_RUNTIME_DIR/lumetra-module-" "/proc/$pid/maps" ||
  e2e_fail "the module was not loaded from a copy in the runtime folder: $(grep lumetra_network "/proc/$pid/maps")"
grep -qF "/memfd:lumetra" "/proc/$pid/maps" && e2e_fail "the module was mapped from a memory file"
compgen -G "$XDG_RUNTIME_DIR/lumetra-module-*" >/dev/null &&
  e2e_fail "the copy's folder was left behind: $(ls -A "$XDG_RUNTIME_DIR")"
log_text=$(e2e_debug_log_text module-copy-log.png | tr -s '\n ' '  ')
grep -qF "is loaded from a private copy in" <<<"$log_text" || e2e_fail "the debug log says: $log_text"
e2e_quit_program
# What the service is asked from here on.
: >"$E2E_TMP/requests.log"

e2e_log "another build's module, with no executable memory file"
e2e_other_build "$built/lumetra_network.so" "$module"
log="$E2E_TMP/run-other.log"
e2e_start_in_tray "$log" "$prefix/bin/lumetra"
text=$(check_for_updates module-copy-other-build.png e2e_shot_text)
for expected in "did not ask the update service" "installation is damaged" "reinstall Lumetra"; do
  grep -qF "$expected" <<<"$text" || e2e_fail "the box (another build) lacks '$expected': $text"
done
[ -s "$E2E_TMP/requests.log" ] && e2e_fail "the service was asked: $(cat "$E2E_TMP/requests.log")"
e2e_quit_program

# No folder for a copy where code may run.
cp "$built/lumetra_network.so" "$module"
export TMPDIR="$E2E_TMP/temporary"
mkdir -p "$TMPDIR"
for folder in "$XDG_RUNTIME_DIR" "$HOME/.cache" "$TMPDIR"; do
  mount -t tmpfs -o noexec,mode=700 none "$folder"
done
for look in plain dark; do
  e2e_log "no folder where code may run ($look)"
  read_text=e2e_shot_text
  if [ "$look" = dark ]; then
    e2e_use_application_font 14
    e2e_use_dark_colours
    read_text=e2e_dark_shot_text
  fi
  log="$E2E_TMP/run-noexec-$look.log"
  e2e_start_in_tray "$log" "$prefix/bin/lumetra"
  pid=$E2E_LAST_PID
  text=$(check_for_updates "module-copy-noexec-$look.png" "$read_text")
  for expected in "did not ask the update service" "does not let programs run code from memory files" \
    "runtime folder, ~/.cache and the temporary folder" "network module could not be used" \
    "administrator can allow one of them"; do
    grep -qF "$expected" <<<"$text" || e2e_fail "the box ($look) lacks '$expected': $text"
  done
  grep -qiE "damaged|reinstall" <<<"$text" && e2e_fail "the box ($look) blames the installation: $text"
  grep -qF "lumetra_network.so" "/proc/$pid/maps" && e2e_fail "the program mapped the module ($look)"
  [ -s "$E2E_TMP/requests.log" ] && e2e_fail "the service was asked: $(cat "$E2E_TMP/requests.log")"
  kill -0 "$pid" || e2e_fail "the program ended ($look): $(tail -5 "$log")"
  e2e_quit_program
done
umount "$XDG_RUNTIME_DIR" "$HOME/.cache" "$TMPDIR"
e2e_log "PASS"
