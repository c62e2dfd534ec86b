#!/usr/bin/env bash
# What the openings of Detailed Information leave allocated, by heaptrack,
# on the Xorg dummy with D outputs of M RandR modes each and a tray host.
# The program opens the window L times (default 500; chosen from the menu,
# closed with Ctrl+W); heaptrack attaches to it once it is idle after
# opening K (default 100), so that it records only what the later openings
# allocate and free, and the program is killed in place after the last
# opening and 40 s left alone. What heaptrack then calls leaked is what those
# openings allocated and the program still holds. A program that gives back
# what an opening took holds only what the last opening built anew in place
# of the earlier one's (the status menu's items, the display read again):
# as much after a few openings as after hundreds. Prints heaptrack_print's
# leaks, the largest first, and the file it read, for heaptrack_print --diff.
# Needs heaptrack and gdb besides what the other benchmarks need.
# Usage: bench/tray/heap.sh [--shape "DISPLAYS MODES"] <build folder> [K] [L]
source "$(dirname "$0")/../../tests/e2e/lib/x11.bash"
source "$(dirname "$0")/../../tests/e2e/lib/xorg.bash"
source "$(dirname "$0")/randr.bash"
shape="16 400"
if [[ ${1:-} == --shape ]]; then
  shape=$2
  shift 2
fi
build=$(cd "$1" && pwd)
after=${2:-100}
openings=${3:-500}
rest=40
for tool in heaptrack heaptrack_print gdb; do
  command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
done

e2e_begin
e2e_skip_welcome
e2e_start_xorg_dummy
set -- $shape
randr_machine "$1" "$2"
e2e_start_tray_host
# heaptrack writes its file where it runs, named by the process id.
cat >"$E2E_TMP/attach" <<EOF
#!/usr/bin/env bash
cd "$E2E_TMP" && heaptrack -p "\$1" >"$E2E_TMP/heaptrack.log" 2>&1 &
echo \$! >"$E2E_TMP/heaptrack.pid"
for _ in \$(seq 600); do
  grep -q "injection finished" "$E2E_TMP/heaptrack.log" && exit 0
  sleep 0.2
done
exit 1
EOF
# Killed, the program frees nothing more: heaptrack sees what it held.
cat >"$E2E_TMP/end" <<EOF
#!/usr/bin/env bash
kill -KILL "\$1"
while kill -0 "\$(cat "$E2E_TMP/heaptrack.pid")" 2>/dev/null; do sleep 0.2; done
EOF
chmod +x "$E2E_TMP/attach" "$E2E_TMP/end"
echo "== $1 displays × $2 modes, heaptrack from opening $after to $openings, then $rest s idle;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/lumetra_tray_clock" --pause 400 --idle "$rest" --window "Down Right Return" \
  --run-at "$after" "$E2E_TMP/attach" --before-end "$E2E_TMP/end" \
  lumetra "$openings" "$build/lumetra" >"$E2E_TMP/clock.out" || e2e_fail "$(tail -3 "$E2E_TMP/clock.out")"
file=$(ls "$E2E_TMP"/heaptrack.*.zst 2>/dev/null | head -1)
[[ -f $file ]] || e2e_fail "heaptrack wrote nothing: $(tail -3 "$E2E_TMP/heaptrack.log")"
kept=${LUMETRA_BENCH_KEEP:-/tmp}/lumetra-heap-$after-$openings.zst
cp "$file" "$kept"
# The largest leaks, each with the program's own frame nearest to it, then the total.
heaptrack_print -f "$kept" -l -n 20 -s 0 -p 0 -a 0 -T 0 2>/dev/null | awk '
  function flush() { if (head) print head (own ? "\n    " own : ""); head = ""; own = "" }
  /^MEMORY LEAKS/ { on = 1; next }
  /^total memory leaked/ { flush(); print; exit }
  on && /^[0-9.]+[BKMG]? leaked over [0-9]+ calls from/ { flush(); head = $0; next }
  on && head && !own && /at \.\.\/src\// { own = $0; sub(/^ +/, "", own) }'
echo "heaptrack file: $kept"
