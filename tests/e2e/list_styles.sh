#!/usr/bin/env bash
# The program's list in each of its styles, in a light and a dark palette,
# under a real X server: each picture is taken and must show the styles'
# colours (a blank or one-colour window fails). E2E_SHOTS names a
# folder to keep the pictures in.
source "$(dirname "$0")/lib/x11.bash"
styles=${LUMETRA_LIST_STYLES:-}
[ -x "$styles" ] || { e2e_log "the list styles window is not built"; exit 77; }

e2e_begin
e2e_start_xvfb
for look in light dark; do
  args=()
  [ "$look" = dark ] && args=(--dark)
  "$styles" "${args[@]}" >"$E2E_TMP/styles-$look.log" 2>&1 &
  pid=$!
  E2E_PIDS+=($pid)
  shown() { e2e_search --onlyvisible --name "^List styles $look\$"; }
  e2e_wait_for shown 20 || e2e_fail "no $look window: $(tail -5 "$E2E_TMP/styles-$look.log")"
  shot="$E2E_TMP/list-styles-$look.png"
  e2e_wait_painted "$(shown | head -1)" 20 || e2e_fail "the $look window was never painted"
  import -window "$(shown | head -1)" "$shot"
  colours=$(convert "$shot" -format %k info:)
  [ "$colours" -gt 40 ] || e2e_fail "the $look picture shows only $colours colours"
  # The slate styles' own colour and the striped header band are there.
  convert "$shot" -format %c histogram:info:- >"$E2E_TMP/histogram-$look.txt"
  grep -qi '#202630' "$E2E_TMP/histogram-$look.txt" || e2e_fail "no slate style in the $look picture"
  grep -qi '#999999\|#444444' "$E2E_TMP/histogram-$look.txt" || e2e_fail "no header band in the $look picture"
  e2e_keep_shot "list-styles-$look.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
e2e_log "PASS"
