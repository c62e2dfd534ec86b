#!/usr/bin/env bash
# The one copy at long host names: at the 63 characters Linux allows, where
# no socket path of the whole name fits, and at 47, where only the one in
# /tmp would. A later start hands over to the running copy (status 0, one
# line, its menu opens), also after a cleaner of /tmp emptied the lock's
# folder there, and the time each hand-over took is reported. Each host
# name is set in a UTS namespace of its own (through a user namespace for a
# user other than root, who is then mapped back).
if [ -z "${LUMETRA_E2E_HOST_NAME:-}" ]; then
  uid=$(id -u) gid=$(id -g)
  wrap=(unshare --uts) back=()
  if [ "$uid" -ne 0 ]; then
    wrap=(unshare --user --map-root-user --uts)
    back=(unshare --user "--map-user=$uid" "--map-group=$gid")
  fi
  if ! "${wrap[@]}" true 2>/dev/null; then
    printf '[e2e] SKIP: no UTS namespace to set a host name in\n' >&2
    exit 77
  fi
  for name in build-agent-0042.ci.eu-west-1.engineering.example-corp.internal \
    build-agent-0042.ci.eu-west-1.example-corp.corp; do
    LUMETRA_E2E_HOST_NAME=$name "${wrap[@]}" sh -c 'hostname "$LUMETRA_E2E_HOST_NAME" && exec "$@"' \
      sh "${back[@]}" bash "$0" "$@" || exit $?
  done
  exit 0
fi
source "$(dirname "$0")/lib/x11.bash"
program=$1

e2e_begin
[ "$(hostname)" = "$LUMETRA_E2E_HOST_NAME" ] || e2e_fail "the host name is $(hostname)"
e2e_skip_welcome
e2e_start_xvfb
e2e_start_tray_host
e2e_start_in_tray "$E2E_TMP/running.log" "$program"
if grep -q "cannot reach this copy" "$E2E_TMP/running.log"; then
  e2e_fail "the running copy says later starts cannot reach it: $(cat "$E2E_TMP/running.log")"
fi

# A later start: status 0, one line, the running copy's menu opens; how
# long the start took is logged.
hands_over() {
  local status=0 began ms
  began=$(date +%s%N)
  timeout 20 "$program" >"$E2E_TMP/$1.log" 2>&1 || status=$?
  ms=$((($(date +%s%N) - began) / 1000000))
  [ "$status" -eq 0 ] || e2e_fail "a later start ($1) ended with $status: $(cat "$E2E_TMP/$1.log")"
  [ "$(wc -l <"$E2E_TMP/$1.log")" -eq 1 ] && grep -q "already running" "$E2E_TMP/$1.log" ||
    e2e_fail "a later start ($1) wrote: $(cat "$E2E_TMP/$1.log")"
  e2e_wait_for e2e_shown_menu 10 || e2e_fail "the running copy opened no menu ($1)"
  xdotool key Escape
  e2e_wait_for e2e_no_menu 10 || e2e_fail "Escape did not close the menu ($1)"
  e2e_log "hand-over at a ${#LUMETRA_E2E_HOST_NAME}-character host name ($1): $ms ms"
}

for round in 1 2 3; do hands_over "round-$round"; done
# What a cleaner of /tmp removes from the lock's folder there (a mount point
# in this test): the lock in the home is met, and its socket answers.
find "/tmp/com.tesmer.lumetra-$(id -u)" -mindepth 1 -delete
for round in 1 2 3; do hands_over "tmp-cleaned-$round"; done
e2e_log "passed"
