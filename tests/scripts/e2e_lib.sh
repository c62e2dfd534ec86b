#!/usr/bin/env bash
# The end-to-end scripts' shared library ($1, tests/e2e/lib/x11.bash) with a
# made-up xdotool and made-up processes: a search that xdotool ends with an
# X error (a window went while it walked the tree) is made again, one that
# finds nothing is an answer; a command that ends a script under set -e is
# named with its file and line; the clean-up ends the program, and waits
# for it, before the X server.
set -euo pipefail
lib=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# An xdotool whose searches answer, one call each, from the lines of
# $tmp/answers ("error": BadWindow as Xlib reports it; "none": nothing
# found; else the window id found), counted in $tmp/calls; every window is
# named "Contact Support".
mkdir "$tmp/bin"
cat >"$tmp/bin/xdotool" <<'FAKE'
#!/usr/bin/env bash
case $1 in
  getwindowname) echo "Contact Support"; exit 0 ;;
  search) ;;
  *) exit 2 ;;
esac
calls=$(($(cat "$FAKE_DIR/calls") + 1))
echo "$calls" >"$FAKE_DIR/calls"
answer=$(sed -n "${calls}p" "$FAKE_DIR/answers")
case $answer in
  error)
    printf 'X Error of failed request:  BadWindow (invalid Window parameter)\n' >&2
    printf '  Major opcode of failed request:  3 (X_GetWindowAttributes)\n' >&2
    exit 1 ;;
  none | "") exit 1 ;;
  *) echo "$answer" ;;
esac
FAKE
chmod +x "$tmp/bin/xdotool"

# A script that sources the library as the end-to-end scripts do (without
# the private home, which needs a namespace), then runs "$@".
run_with_lib() {
  PATH="$tmp/bin:$PATH" FAKE_DIR=$tmp LUMETRA_E2E_TMP=$tmp \
    bash -c 'source "$1"; E2E_TMP=$FAKE_DIR/e2e; mkdir -p "$E2E_TMP"; shift; eval "$@"' _ "$lib" "$@"
}

# case name | answers of the searches | status | searches made; a search
# that ends well prints the last answer.
cases=(
  "found at once|77|0|1"
  "a window went during the first search|error 77|0|2"
  "windows went during three searches|error error error 77|0|4"
  "nothing found|none|1|1"
  "nothing found after an X error|error none|1|2"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name answers expected searches <<<"$row"
  tr ' ' '\n' <<<"$answers" >"$tmp/answers"
  echo 0 >"$tmp/calls"
  status=0
  out=$(run_with_lib 'e2e_window_titled "Contact Support"' 2>"$tmp/stderr") || status=$?
  want=""
  [ "$expected" != 0 ] || want=${answers##* }
  [ "$status" = "$expected" ] && [ "$out" = "$want" ] ||
    fail "$name: e2e_window_titled printed '$out' with status $status, not '$want' with $expected: $(cat "$tmp/stderr")"
  [ "$(cat "$tmp/calls")" = "$searches" ] || fail "$name: $(cat "$tmp/calls") searches, not $searches"
done

# A command that fails outside any test ends the script, named with its file
# and line, also where a function of the library fails; a failure that is
# tested, or inside a command substitution, ends nothing and says nothing.
cat >"$tmp/ends.sh" <<'SCRIPT'
source "$LIB"
E2E_TMP=$FAKE_DIR/e2e
if false; then :; fi
quiet=$(false; echo ok)
[ "$quiet" = ok ]
case $1 in
  plain) grep -q absent /dev/null ;;
  library) form=$(e2e_window_titled "Contact Support") ;;
esac
echo "not ended"
SCRIPT
mkdir -p "$tmp/e2e"
for row in "plain|7|grep -q absent /dev/null" 'library|8|form=$(e2e_window_titled "Contact Support")'; do
  IFS='|' read -r what line command <<<"$row"
  echo none >"$tmp/answers"
  echo 0 >"$tmp/calls"
  status=0
  out=$(PATH="$tmp/bin:$PATH" FAKE_DIR=$tmp LUMETRA_E2E_TMP=$tmp LIB=$lib bash "$tmp/ends.sh" "$what" 2>&1) ||
    status=$?
  [ "$status" = 1 ] || fail "$what: the script ended with status $status: $out"
  [ "$out" = "[e2e] FAIL: ends.sh:$line: $command ended the script (status 1)" ] ||
    fail "$what: the script's end reads: $out"
done

# The clean-up: a made-up program that takes a while to end on SIGTERM and
# notes then whether its made-up X server (started first, ended at once by
# SIGTERM) is still there.
out=$(run_with_lib '
  sleep 60 & E2E_PIDS+=($!); E2E_X_PID=$!
  (trap "sleep 0.5; kill -0 $E2E_X_PID 2>/dev/null && echo with > $FAKE_DIR/program-ended || echo without > $FAKE_DIR/program-ended; exit 0" TERM
   while :; do sleep 0.05; done) & E2E_PIDS+=($!)
  sleep 0.2
  e2e_cleanup
  kill -0 $E2E_X_PID 2>/dev/null && echo "the server is left running"
  echo cleaned' 2>&1)
[ "$out" = cleaned ] || fail "the clean-up: $out"
[ "$(cat "$tmp/program-ended" 2>/dev/null)" = with ] ||
  fail "the program ended $(cat "$tmp/program-ended" 2>/dev/null || echo "not at all, before the clean-up ended") its X server"
echo PASS
