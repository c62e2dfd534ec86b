# A private Xorg server with the dummy video driver, for end-to-end tests
# that need real RandR outputs, modes and mode switching. Source after
# x11.bash; the server is stopped with everything else the test started.

E2E_SKIP=77
# The configuration the C++ tests' server uses too.
E2E_XORG_CONF=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../support" && pwd)/xorg-dummy.conf

# Leaves the test as skipped (ctest's SKIP_RETURN_CODE) with the reason.
e2e_skip() {
  printf '[e2e] SKIP: %s\n' "$*" >&2
  exit "$E2E_SKIP"
}

e2e_start_xorg_dummy() {
  command -v Xorg >/dev/null || e2e_skip "Xorg is not installed (xserver-xorg-core)"
  local driver found=""
  for driver in /usr/lib/xorg/modules/drivers /usr/lib64/xorg/modules/drivers; do
    [ -e "$driver/dummy_drv.so" ] && found=1
  done
  [ -n "$found" ] || e2e_skip "the dummy driver is not installed (xserver-xorg-video-dummy)"
  [ "$(id -u)" -eq 0 ] || e2e_skip "Xorg with a private configuration needs root"
  mkdir -p "$E2E_TMP/xorg.d"
  e2e_start_x_server Xorg -config "$E2E_XORG_CONF" -configdir "$E2E_TMP/xorg.d" \
    -logfile "$E2E_TMP/Xorg.log" -noreset -nolisten tcp -novtswitch -sharevts
  e2e_log "Xorg (dummy) on $DISPLAY"
}

# Turns on a dummy output with a mode of the pool at a place on the screen;
# a dummy output counts as connected from its first mode on.
e2e_enable_output() {
  local output=$1 mode=$2 x=$3 y=$4
  xrandr --addmode "$output" "$mode" 2>/dev/null || true
  xrandr --output "$output" --mode "$mode" --pos "${x}x$y" || e2e_fail "cannot turn on $output"
  xrandr >/dev/null
}

# The output's geometry as xrandr reports it ("1024x768+2048+0"), empty when off.
e2e_output_geometry() {
  xrandr | sed -n "s/^$1 connected \(primary \)\{0,1\}\([0-9]*x[0-9]*+[0-9]*+[0-9]*\).*/\2/p"
}

# The output's current rate as xrandr prints it ("60.00").
e2e_output_rate() {
  xrandr | sed -n "/^$1 /,/^[A-Z]/p" | grep -o '[0-9.]*\*' | head -1 | tr -d '*'
}

# The machine of the menu tests: two dummy outputs side by side at 1024x768,
# the second with a monitor's EDID ("DELL U2419H"), and a tray host.
e2e_start_xorg_with_monitor() {
  e2e_start_xorg_dummy
  e2e_enable_output DUMMY0 1024x768 0 0
  e2e_enable_output DUMMY1 1024x768 1024 0
  python3 "$(dirname "${BASH_SOURCE[0]}")/set_edid.py" DUMMY1 || e2e_fail "cannot give DUMMY1 an EDID"
  e2e_start_tray_host
}

# The menu tests' start: isolated folders, the machine above, no welcome
# window, and the program $1 in the tray with its output in
# $E2E_TMP/lumetra.log (see e2e_start_in_tray).
e2e_start_in_tray_with_monitor() {
  e2e_begin
  e2e_start_xorg_with_monitor
  e2e_skip_welcome "${@:2}"
  e2e_start_in_tray "$E2E_TMP/lumetra.log" "$1"
}

# The place of resolution $2 (WxH) among output $1's, as the menu sorts them:
# smallest width first, then smallest height. Fails when the output has none.
e2e_resolution_place() {
  xrandr | sed -n "/^$1 /,/^[A-Z]/p" | sed -n 's/^ *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p' |
    sort -n -k1,1 -k2,2 -u | awk -v w="$2" '$1 "x" $2 == w { print NR - 1; found = 1 } END { exit !found }'
}
