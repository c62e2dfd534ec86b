# The timings' RandR machine on the private Xorg dummy server. Source after
# x11.bash and xorg.bash, once the server runs.

E2E_BENCH_TRAY=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The dummy's first $1 outputs on, in a grid of 1024 × 768, each with the
# same $2 modes of its own beside the driver's pool. What an earlier shape
# made stays on the server; only the rest is added.
made_outputs=0 made_modes=0
randr_machine() {
  local outputs=$1 modes=$2 i from
  if ((modes > made_modes)); then
    # xrandr makes one mode a call.
    python3 "$E2E_BENCH_TRAY/randr_modes.py" newmodes "$made_modes" "$modes" | xargs -n 13 xrandr ||
      e2e_fail "cannot make the modes"
  fi
  for ((i = 0; i < outputs; i++)); do
    from=0
    ((i < made_outputs)) && from=$made_modes
    if ((modes > from)); then
      python3 "$E2E_BENCH_TRAY/randr_modes.py" addmodes "$from" "$modes" "DUMMY$i" | xargs xrandr ||
        e2e_fail "cannot give DUMMY$i its modes"
    fi
    e2e_enable_output "DUMMY$i" 1024x768 $((i % 4 * 1024)) $((i / 4 * 768))
  done
  made_outputs=$outputs made_modes=$modes
  e2e_log "DUMMY0 lists $(xrandr | sed -n '/^DUMMY0 /,/^[A-Z]/p' | grep -c '^ ') modes"
}

