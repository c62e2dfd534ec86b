#!/usr/bin/env bash
# End-to-end timings of the real program against the minimal Qt tray program
# of the same top-level rows, at 6 × 150 and 16 × 400, under Xvfb with a
# tray host. Usage: bench/tray/run.sh [--breakdown] [--no-web-notices] <build folder>
# [openings] [cold starts]. --breakdown prints where the idle resident size goes,
# mapping by mapping beside the minimal tray's; --no-web-notices sets
# "WebNoticesCheckDisabled" so start-up skips the web-notice check (the update
# check still loads TLS).
source "$(dirname "$0")/../../tests/e2e/lib/x11.bash"
breakdown=
preferences=()
while [[ ${1:-} == --* ]]; do
  case $1 in
    --breakdown) breakdown=1 ;;
    --no-web-notices) preferences+=('<key>WebNoticesCheckDisabled</key>' '<true/>') ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$1" && pwd)
openings=${2:-15}
clock=$build/bench/lumetra_tray_clock

e2e_begin
e2e_start_xvfb
e2e_start_tray_host
e2e_skip_welcome "${preferences[@]}"

starts=${3:-7}
value() { sed -n "s/^$1 //p" <<<"$2"; }
# The median time from process start to icon of a program over cold starts.
median_start() {
  local class=$1; shift
  for _ in $(seq "$starts"); do value start_to_icon_ms "$("$clock" "$class" 0 "$@")"; done |
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
for shape in "6 150" "16 400"; do
  set -- $shape
  python3 "$(dirname "$0")/machine.py" "$1" "$2" >"$E2E_TMP/machine.json"
  ours_program=("$build/lumetra" --simulated-platform "$E2E_TMP/machine.json")
  base_program=("$build/bench/lumetra_minimal_tray" "$1")
  ours=$("$clock" --smaps "$E2E_TMP/ours.smaps" lumetra "$openings" "${ours_program[@]}")
  base=$("$clock" --smaps "$E2E_TMP/base.smaps" lumetra_minimal_tray "$openings" "${base_program[@]}")
  echo "== $1 displays × $2 modes"
  echo "lumetra:      $(tr '\n' ' ' <<<"$ours")"
  echo "minimal tray: $(tr '\n' ' ' <<<"$base")"
  echo "start to icon, median of $starts cold starts: lumetra $(median_start lumetra "${ours_program[@]}") ms," \
    "minimal tray $(median_start lumetra_minimal_tray "${base_program[@]}") ms"
  awk -v a="$(value click_to_menu_median_ms "$ours")" -v b="$(value click_to_menu_median_ms "$base")" \
    -v r="$(value idle_rss_kib "$ours")" -v s="$(value idle_rss_kib "$base")" \
    'BEGIN { printf "click to menu: %.2f times the minimal tray; idle RSS: %.2f times\n", a / b, r / s }'
  if [[ $breakdown ]]; then
    echo "idle resident size of lumetra beside the minimal tray (base):"
    python3 "$(dirname "$0")/rss_breakdown.py" "$E2E_TMP/ours.smaps" "$E2E_TMP/base.smaps"
  fi
done
