#!/usr/bin/env bash
# What repeated use keeps, on the Xorg dummy with real RandR outputs and modes
# at 6 × 150 and 16 × 400 and a tray host: the program opens its status menu
# N times (Escape closes it), then, started afresh, Detailed Information of
# its first display N times (chosen from the menu, closed with Ctrl+W); the
# minimal tray opens its menu N times beside it. For each run, the private
# memory (Anonymous of smaps_rollup) and Pss once idle after
# the first opening and after the last, and what the openings after the first
# kept, in KiB. A program that gives back what an opening took keeps about
# nothing, however many openings there are. Given K, each run also prints its
# private memory and thread count after the first opening and every K
# openings, which tells a growth that levels off from one that goes on.
# Last, Detailed Information is opened L times (default 500) with a read
# every 100 openings, and read once more after 40 s left alone, past the end
# of Qt's idle pool threads: what it holds then it holds for good.
# Usage: bench/tray/memory.sh [--shape "DISPLAYS MODES"] [--long-only]
# [--env NAME=VALUE]… <build folder> [openings (default 200)] [K] [L]
# --shape runs one of the two shapes; --long-only only the L openings of
# Detailed Information; --env starts the program with that variable (as
# GLIBC_TUNABLES=glibc.malloc.arena_max=1, or LD_PRELOAD of another malloc),
# to try the C library's settings.
source "$(dirname "$0")/../../tests/e2e/lib/x11.bash"
source "$(dirname "$0")/../../tests/e2e/lib/xorg.bash"
source "$(dirname "$0")/randr.bash"
shapes=("6 150" "16 400")
long_only=
program_env=()
while [[ ${1:-} == --* ]]; do
  case $1 in
    --shape) shapes=("$2"); shift ;;
    --long-only) long_only=1 ;;
    --env) program_env+=("$2"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$1" && pwd)
openings=${2:-200}
every=${3:-0}
long=${4:-500}
rest=40
clock=$build/bench/lumetra_tray_clock

e2e_begin
e2e_skip_welcome
e2e_start_xorg_dummy

value() { sed -n "s/^$1 //p" "$2"; }
# One run of the clock; prints its line of the table.
run() {
  local name=$1 out="$E2E_TMP/run.out"
  shift
  "$clock" --pause 400 --every "${run_every:-$every}" ${run_idle:+--idle "$run_idle"} "$@" >"$out" ||
    e2e_fail "$name: $(tail -3 "$out")"
  awk -v name="$name" -v fp="$(value first_private_kib "$out")" -v lp="$(value idle_private_kib "$out")" \
    -v fs="$(value first_pss_kib "$out")" -v ls="$(value idle_pss_kib "$out")" \
    'BEGIN { printf "  %-34s %9d %9d %7d %9d %9d %7d\n", name, fp, lp, lp - fp, fs, ls, ls - fs }'
  # "after N: private (threads)"
  awk '$1 == "at" { line = line sprintf("  %d: %d (%d)", $2, $4, $6) }
    END { if (line) print "    after" line }' "$out"
  # "rested: private (threads), and what it holds beyond the first opening"
  [[ -z "${run_idle:-}" ]] ||
    awk -v fp="$(value first_private_kib "$out")" -v rp="$(value rested_private_kib "$out")" \
      -v rt="$(value rested_threads "$out")" -v s="$run_idle" \
      'BEGIN { printf "    after %d s idle: %d (%d), %+d since the first\n", s, rp, rt, rp - fp }'
}

lumetra=("$build/lumetra")
((${#program_env[@]})) && lumetra=(/usr/bin/env "${program_env[@]}" "$build/lumetra")
tray=
for shape in "${shapes[@]}"; do
  set -- $shape
  randr_machine "$1" "$2"
  [[ $tray ]] || { e2e_start_tray_host; tray=1; }
  echo "== $1 displays × $2 modes, $([[ $long_only ]] && echo "$long" || echo "$openings")" \
    "openings${program_env:+, ${program_env[*]}}; load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '  %-34s %9s %9s %7s %9s %9s %7s\n' run "private 1" "private N" kept "Pss 1" "Pss N" kept
  if [[ ! $long_only ]]; then
    run "lumetra: status menu" lumetra "$openings" "${lumetra[@]}"
    run "minimal tray: menu" lumetra_minimal_tray "$openings" "$build/bench/lumetra_minimal_tray" "$1"
    run "lumetra: Detailed Information" --window "Down Right Return" lumetra "$openings" "${lumetra[@]}"
  fi
  run_every=100 run_idle=$rest run "lumetra: Detailed Information ×$long" --window "Down Right Return" \
    lumetra "$long" "${lumetra[@]}"
done
