#!/usr/bin/env bash
# What runs ended mid-way leave behind: a start killed while it copied a
# module into a private folder, a write of the preferences cut short. The
# next start that runs as the one copy removes them, whatever their age,
# but not what a live process still holds (here flock(1) stands in for
# another copy at work) nor another user's.
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
e2e_start_xvfb
e2e_start_tray_host

export TMPDIR="$E2E_TMP/temporary"
preferences="$XDG_CONFIG_HOME/preferences"
mkdir -p -m 700 "$TMPDIR" "$preferences" "$HOME/.cache"

gone=(
  "$preferences/.com.tesmer.lumetra.plist.a1B2c3"
  "$XDG_RUNTIME_DIR/lumetra-module-Ab12Cd"
  "$HOME/.cache/lumetra-module-Ef34Gh"
  "$TMPDIR/lumetra-module-Ij56Kl"
)
held=(
  "$preferences/.com.tesmer.lumetra.plist.h0Ld3r"
  "$XDG_RUNTIME_DIR/lumetra-module-H0ld3r"
)
kept=("${held[@]}")
# A work file of the preferences' size, and module copies' folders.
head -c 5500000 /dev/zero >"${gone[0]}"
touch "${held[0]}"
for folder in "${gone[@]:1}" "${held[1]}"; do
  mkdir -m 700 "$folder"
  touch "$folder/lumetra_network.so"
  chmod 500 "$folder/lumetra_network.so"
done
if [ "$(id -u)" = 0 ] && getent passwd nobody >/dev/null; then
  other="$TMPDIR/lumetra-module-N0b0dy"
  mkdir -m 700 "$other"
  chown nobody "$other"
  kept+=("$other")
fi
for path in "${held[@]}"; do
  e2e_start_program "$E2E_TMP/holder.log" flock -x "$path" sleep 600
  e2e_wait_for "! flock -n -x '$path' true" 10 || e2e_fail "no lock was taken on $path"
done

e2e_start_in_tray "$E2E_TMP/run.log" "$program"
for path in "${gone[@]}"; do
  [ -e "$path" ] && e2e_fail "left behind after the start: $path"
done
for path in "${kept[@]}"; do
  [ -e "$path" ] || e2e_fail "removed though held or another user's: $path"
done
e2e_log "PASS"
