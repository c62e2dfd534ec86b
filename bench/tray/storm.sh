#!/usr/bin/env bash
# The menu under a storm of display changes, as a flapping cable or a dock
# that renegotiates sends them: on the private Xorg dummy at 16 outputs ×
# 400 modes, four xrandr loops give the outputs one mode after another, 43
# changes a second in all, while the clock clicks the tray icon, from the
# second opening on, for as long as the openings last. The tray's own output
# (DUMMY0) keeps its mode: its panel would move away under the clicks, which
# would then miss the icon. Each round is a cold start of the program;
# prints each round's longest and median click to a painted menu during the
# storm, the mode changes made and their rate, then the longest and the
# median over all rounds.
# Usage: bench/tray/storm.sh [--minimal] [--rate CHANGES | --flip] [--shape
# "DISPLAYS MODES"] <build folder> [rounds] [openings per round]. --minimal
# times the minimal Qt tray program in the same storm instead; --rate sets
# the changes a second; --flip instead has one loop switch DUMMY1, beside
# the tray's output (whose panel would move under the clicks), back and
# forth between 800x600 and 1024x768 as fast as xrandr goes. Needs root and
# the dummy driver (xserver-xorg-video-dummy).
source "$(dirname "$0")/../../tests/e2e/lib/x11.bash"
source "$(dirname "$0")/../../tests/e2e/lib/xorg.bash"
source "$(dirname "$0")/randr.bash"
shape="16 400" rate=43 minimal= flip=
while [[ ${1:-} == --* ]]; do
  case $1 in
    --minimal) minimal=1 ;;
    --rate) rate=$2; shift ;;
    --flip) flip=1 ;;
    --shape) shape=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$1" && pwd)
rounds=${2:-3}
openings=${3:-25}
workers=4
[[ $flip ]] && workers=1
if [[ $minimal ]]; then
  program=(lumetra_minimal_tray "$openings" "$build/bench/lumetra_minimal_tray" "${shape%% *}")
else
  program=(lumetra "$openings" "$build/lumetra")
fi
set -- $shape
displays=$1 modes=$2
((displays >= 2)) || { echo "the storm needs an output beside the tray's" >&2; exit 2; }

e2e_begin
e2e_skip_welcome
e2e_start_xorg_dummy
randr_machine "$displays" "$modes"
[[ $flip ]] && { xrandr --addmode DUMMY1 800x600 || e2e_fail "cannot give DUMMY1 800x600"; }
e2e_start_tray_host

# One loop of the storm: the outputs w + 1, w + 1 + workers, … each given a
# mode of their own list in turn, its share of the rate at most, from the go
# file's arrival until the stop file's; a line per change the server took.
storm_worker() {
  local w=$1 output mode next now step=$((workers * 1000000000 / rate))
  until [[ -e $E2E_TMP/go || -e $E2E_TMP/stop ]]; do sleep 0.05; done
  if [[ $flip ]]; then
    flip_worker >"$E2E_TMP/changes.$w"
    return
  fi
  if ((w + 1 >= displays)); then
    : >"$E2E_TMP/changes.$w"
    return
  fi
  next=$(date +%s%N)
  while [[ ! -e $E2E_TMP/stop ]]; do
    for ((output = w + 1; output < displays; output += workers)); do
      mode=$((RANDOM % modes))
      xrandr --output "DUMMY$output" --mode "bench$mode" 2>/dev/null && echo "$output $mode"
      next=$((next + step))
      now=$(date +%s%N)
      if ((now < next)); then
        sleep "$(awk -v d=$((next - now)) 'BEGIN { printf "%.3f", d / 1e9 }')"
      fi
    done
  done >"$E2E_TMP/changes.$w"
}

# The flip: DUMMY1 between two modes of the pool, with no pause.
flip_worker() {
  local size
  while [[ ! -e $E2E_TMP/stop ]]; do
    for size in 800x600 1024x768; do
      xrandr --output DUMMY1 --mode "$size" 2>/dev/null && echo "1 $size"
    done
  done
}

all_longest=() all_medians=()
for round in $(seq "$rounds"); do
  rm -f "$E2E_TMP"/go "$E2E_TMP"/stop "$E2E_TMP"/changes.*
  pids=()
  for ((w = 0; w < workers; w++)); do
    storm_worker "$w" &
    pids+=($!)
  done
  # The first opening is before the storm; the go file starts it once that
  # opening has closed (the clock puts the program's id after the command).
  "$build/bench/lumetra_tray_clock" --run-at 1 "touch $E2E_TMP/go; date +%s%N >$E2E_TMP/began; :" \
    "${program[@]}" >"$E2E_TMP/round.out" ||
    echo "round $round: not every opening answered" >&2
  date +%s%N >"$E2E_TMP/ended"
  touch "$E2E_TMP/stop"
  wait "${pids[@]}"
  changes=$(cat "$E2E_TMP"/changes.* | wc -l)
  seconds=$(awk -v a="$(cat "$E2E_TMP/began" 2>/dev/null || cat "$E2E_TMP/ended")" \
    -v b="$(cat "$E2E_TMP/ended")" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  # The openings during the storm: the second on.
  sed -n 's/^click_to_menu_ms \([0-9]*\) //p' "$E2E_TMP/round.out" | tail -n +2 >"$E2E_TMP/storm.ms"
  answered=$(wc -l <"$E2E_TMP/storm.ms")
  longest=$(sort -n "$E2E_TMP/storm.ms" | tail -1)
  median=$(sort -n "$E2E_TMP/storm.ms" | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  all_longest+=("${longest:-0}")
  all_medians+=("${median:-0}")
  printf 'round %d: %d of %d openings during the storm answered, longest %s ms, median %s ms;' \
    "$round" "$answered" $((openings - 1)) "${longest:--}" "${median:--}"
  printf ' %d mode changes in %s s (%s a second)\n' "$changes" "$seconds" \
    "$(awk -v c="$changes" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? c / s : 0) }')"
  ((answered == openings - 1)) || all_longest[-1]=inf
done
pace="$workers xrandr loops at $rate changes a second"
[[ $flip ]] && pace="DUMMY1 flipped between 800x600 and 1024x768 as fast as xrandr goes"
echo "== storm: ${program[0]}, $displays displays × $modes modes, $pace," \
  "$rounds rounds of $openings openings; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  click_to_menu_longest_ms %s\n' "$(printf '%s\n' "${all_longest[@]}" | sort -g | tail -1)"
printf '  click_to_menu_median_ms %s\n' "$(printf '%s\n' "${all_medians[@]}" | sort -g |
  awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
