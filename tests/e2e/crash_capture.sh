#!/usr/bin/env bash
# The real program's crash capture across runs: a hang-up quits in order, and
# a quit that hangs (its X server stopped) is ended by the watchdog and noted
# so; neither is offered as a crash at the next start. A run killed from
# outside leaves its session marker, a fatal signal also leaves a crash file
# naming the signal, and the next start offers what was left, then quits
# cleanly.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_desktop

crash="$XDG_DATA_HOME/com.tesmer.lumetra/Crash Reports"
marker="$crash/RunningSession.txt"

# The crash prompt: a visible window of the program's own with its title.
prompt_shown() {
  local w
  for w in $(e2e_search --onlyvisible --class lumetra); do
    [[ "$(xdotool getwindowname "$w")" == "Report Crash"* ]] && return 0
  done
  return 1
}

# Starts the program in the tray; its process id goes to pid.
start() {
  e2e_start_in_tray "$E2E_TMP/$1.log" "$program"
  pid=$E2E_LAST_PID
  [ -f "$marker" ] || e2e_fail "no running-session marker ($1)"
  [ "$(stat -c %a "$crash")" = 700 ] || e2e_fail "the crash folder is not owner-only ($1)"
}

# Ends the program with a signal and checks how it ended.
end_with() {
  local signal=$1 expected=$2 status=0
  kill "-$signal" "$pid"
  wait "$pid" || status=$?
  [ "$status" -eq "$expected" ] || e2e_fail "exit status $status after SIG$signal"
}

# The end of the session or of the terminal: the orderly quit.
start hangup
end_with HUP 0
[ ! -e "$marker" ] || e2e_fail "the quit after SIGHUP was not marked clean"

# The quit waits on the X server, which does not answer: after its grace the
# watchdog ends the program by the signal, and the marker says why.
start hung
kill -STOP "$E2E_XVFB_PID"
kill -TERM "$pid"
timeout 15 tail --pid="$pid" -f /dev/null || e2e_fail "the hung quit was not ended"
kill -CONT "$E2E_XVFB_PID"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || e2e_fail "exit status $status after the hung quit"
grep -q "the orderly quit did not end in time; ending now." "$E2E_TMP/hung.log" ||
  e2e_fail "the forced end was not logged: $(tail -5 "$E2E_TMP/hung.log")"
[ "$(tail -1 "$marker")" = ForcedEnd ] || e2e_fail "the marker does not tell the forced end: $(cat "$marker")"
start after-hang
e2e_never prompt_shown 5 "a crash prompt after the hang-up or the forced end"
[ "$(wc -l <"$marker")" -eq 1 ] || e2e_fail "the new marker: $(cat "$marker")"
end_with TERM 0

start killed
end_with KILL 137
[ -f "$marker" ] || e2e_fail "a killed run removed its marker"
start after-kill
e2e_wait_for prompt_shown 10 || e2e_fail "no crash prompt after the killed run"
end_with TERM 0
[ ! -e "$marker" ] || e2e_fail "the quit after the prompt was not marked clean"

start crashed
end_with SEGV 1
[ -f "$marker" ] || e2e_fail "a crashed run removed its marker"
report=$(grep -l "^Exception: SIGSEGV$" "$crash"/RuntimeCrash_*.txt) ||
  e2e_fail "no crash file names the signal: $(ls "$crash")"
[ "$(stat -c %a "$report")" = 600 ] || e2e_fail "the crash file is not owner-only"
grep -q "^Context: FatalSignal$" "$report" || e2e_fail "crash file: $(cat "$report")"
start after-crash
e2e_wait_for prompt_shown 10 || e2e_fail "no crash prompt after the crash"
end_with TERM 0
[ -f "$report" ] || e2e_fail "the crash file was removed"
[ ! -e "$marker" ] || e2e_fail "the last quit was not marked clean"
e2e_log "passed"
