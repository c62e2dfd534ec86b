#!/usr/bin/env bash
# Instructions from the start to the tray icon, counted by callgrind, on the
# Xorg dummy with D outputs of M RandR modes each (the timings' machine):
# figures that a busy machine does not move. Each program given is run once;
# prints its instructions to the icon by object (the program, each library)
# and the calls of the functions whose names hold a --calls text.
# The program's count ends where its status bar tells that the icon shows.
# Usage: bench/tray/instructions.sh [--calls TEXT]… <displays> <modes>
# <program> [<program>…]; the minimal tray is given as
# "<build>/bench/lumetra_minimal_tray <displays>".
source "$(dirname "$0")/../../tests/e2e/lib/x11.bash"
source "$(dirname "$0")/../../tests/e2e/lib/xorg.bash"
source "$(dirname "$0")/randr.bash"
calls=()
while [[ ${1:-} == --calls ]]; do
  calls+=("$2")
  shift 2
done
displays=$1 modes=$2
shift 2
command -v callgrind_control >/dev/null || e2e_skip "valgrind is not installed"

e2e_begin
e2e_skip_welcome
e2e_start_xorg_dummy
randr_machine "$displays" "$modes"
e2e_start_tray_host
for program in "$@"; do
  read -r -a command <<<"$program"
  class=$(basename "${command[0]}")
  out=$E2E_TMP/callgrind.$class
  # The program dumps as its status bar tells that the icon shows; a
  # program without that hook is counted until its icon is found.
  hook=()
  [[ $class == lumetra* && $class != *minimal* ]] && hook=(--dump-before='App::ReadModesWhenIdle*')
  valgrind --tool=callgrind --callgrind-out-file="$out.%p" "${hook[@]}" "${command[@]}" \
    >"$E2E_TMP/$class.log" 2>&1 &
  pid=$!
  E2E_PIDS+=($pid)
  if [[ ${hook[*]} ]]; then
    dump=$out.$pid.1
    e2e_wait_for "ls $dump" 300 || e2e_fail "callgrind wrote no dump of $class"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  else
    # An idle program takes no command: its count ends with it.
    dump=$out.$pid
    e2e_wait_for "e2e_tray_icon_window $class" 300 || e2e_fail "$class shows no icon"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  fi
  echo "== $program: instructions to the icon"
  python3 "$E2E_BENCH_TRAY/callgrind_sums.py" "$dump" "${calls[@]}"
done
