#!/usr/bin/env bash
# End-to-end timings of the real program against the minimal Qt tray program
# of the same top-level rows, at 6 × 150 and 16 × 400, each shape twice:
# on the private Xorg dummy server, whose outputs get that many real RandR
# modes (the program reads them through RandR, as a user's does), and on the
# simulated machine of that shape under Xvfb. A tray host runs on each
# server. The two programs run in turns, round by round (ABAB…), so that a
# busy machine slows both alike; each run is a cold start, clicks on the
# icon and the idle memory after them: private (Anonymous of smaps_rollup,
# with Private_Dirty beside it), Pss and Rss. The clock stops when the icon and the menu are
# painted, not only mapped. Prints the medians over the rounds and the
# ratios.
# Usage: bench/tray/run.sh [--breakdown] [--no-web-notices] [--only randr|simulated]
# [--shape "DISPLAYS MODES"] [--cpus LIST] <build folder> [rounds (at least 20)]
# [openings per run].
# --breakdown prints where the idle memory goes, mapping by mapping beside
# the minimal tray's (the last round's); --no-web-notices sets
# "WebNoticesCheckDisabled" so start-up skips the web-notice check (the
# update check still runs); --only runs one of the two machines; --shape
# one of the two shapes ("6 150" or "16 400"), for repeated runs of one
# figure; --cpus runs both programs on those processors only (taskset's
# list). The RandR
# runs need root and the dummy driver (xserver-xorg-video-dummy).
source "$(dirname "$0")/../../tests/e2e/lib/x11.bash"
source "$(dirname "$0")/../../tests/e2e/lib/xorg.bash"
source "$(dirname "$0")/randr.bash"
breakdown=
preferences=()
machines=(randr simulated)
shapes=("6 150" "16 400")
pin=()
while [[ ${1:-} == --* ]]; do
  case $1 in
    --breakdown) breakdown=1 ;;
    --no-web-notices) preferences+=('<key>WebNoticesCheckDisabled</key>' '<true/>') ;;
    --only) machines=("$2"); shift ;;
    --shape) shapes=("$2"); shift ;;
    --cpus) pin=(taskset -c "$2"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$1" && pwd)
rounds=${2:-20}
openings=${3:-3}
((rounds >= 20)) || { echo "at least 20 rounds" >&2; exit 2; }
clock=$build/bench/lumetra_tray_clock

e2e_begin
e2e_skip_welcome "${preferences[@]}"

value() { sed -n "s/^$1 //p" "$2"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median over the rounds of one figure of one program.
over_rounds() { for f in "$E2E_TMP/$1".*.out; do value "$2" "$f"; done | median; }

run_shape() {
  local machine=$1 displays=$2 modes=$3 round ours_program base_program
  if [[ $machine == randr ]]; then
    ours_program=("$build/lumetra")
  else
    python3 "$E2E_BENCH_TRAY/machine.py" "$displays" "$modes" >"$E2E_TMP/machine.json"
    ours_program=("$build/lumetra" --simulated-platform "$E2E_TMP/machine.json")
  fi
  base_program=("$build/bench/lumetra_minimal_tray" "$displays")
  rm -f "$E2E_TMP"/ours.*.out "$E2E_TMP"/base.*.out
  for round in $(seq "$rounds"); do
    "${pin[@]}" "$clock" --smaps "$E2E_TMP/ours.smaps" lumetra "$openings" "${ours_program[@]}" \
      >"$E2E_TMP/ours.$round.out" || echo "round $round: lumetra failed" >&2
    "${pin[@]}" "$clock" --smaps "$E2E_TMP/base.smaps" lumetra_minimal_tray "$openings" "${base_program[@]}" \
      >"$E2E_TMP/base.$round.out" || echo "round $round: the minimal tray failed" >&2
  done
  echo "== $machine: $displays displays × $modes modes, medians of $rounds rounds (ABAB…)," \
    "$openings openings each; load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '  %-28s %10s %13s %7s\n' figure lumetra "minimal tray" ratio
  for figure in start_to_icon_ms start_to_icon_mapped_ms cpu_to_icon_ms click_to_menu_median_ms \
    click_to_menu_first_ms click_to_map_median_ms idle_private_kib idle_private_dirty_kib \
    idle_anonymous_kib idle_pss_kib idle_rss_kib; do
    a=$(over_rounds ours "$figure")
    b=$(over_rounds base "$figure")
    awk -v f="$figure" -v a="$a" -v b="$b" \
      'BEGIN { printf "  %-28s %10.1f %13.1f %7s\n", f, a, b, (b > 0 ? sprintf("%.2f", a / b) : "-") }'
  done
  if [[ $breakdown ]]; then
    echo "idle memory of lumetra beside the minimal tray (base), last round:"
    python3 "$E2E_BENCH_TRAY/memory_breakdown.py" "$E2E_TMP/ours.smaps" "$E2E_TMP/base.smaps"
  fi
}

for machine in "${machines[@]}"; do
  case $machine in
    randr) e2e_start_xorg_dummy ;;
    simulated) e2e_start_xvfb ;;
    *) echo "unknown machine $machine" >&2; exit 2 ;;
  esac
  tray=
  for shape in "${shapes[@]}"; do
    set -- $shape
    [[ $machine == randr ]] && randr_machine "$1" "$2"
    # Once the first outputs are on.
    [[ $tray ]] || { e2e_start_tray_host; tray=1; }
    run_shape "$machine" "$1" "$2"
  done
done
