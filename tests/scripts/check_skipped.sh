#!/usr/bin/env bash
# The skip check of scripts/test ($1, scripts/check-skipped) on reports that
# ctest itself writes for small made-up test lists: a skipped end-to-end
# script or a unit test skipped for want of an X server fails the run and
# is named, unless LUMETRA_ALLOW_SKIPPED_TESTS=1; other skips and a run
# without skips pass.
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# What a suite of the unit-test program prints for one test: its name, then
# OK, or SKIPPED with the reason given.
gtest() {
  printf '[ RUN      ] %s\n' "$1"
  if [ -n "${2:-}" ]; then
    printf 'tests/support/x.cpp:9: Skipped\n%s\n\n[  SKIPPED ] %s (0 ms)\n' "$2" "$1"
  else
    printf '[       OK ] %s (3 ms)\n' "$1"
  fi
}
# A suite whose Xorg test skips after more output than ctest keeps of a
# passed test by default.
{
  gtest DisplayTest.Before
  head -c 5000 /dev/zero | tr '\0' '.'
  echo
  gtest DisplayTest.Outputs "No private X server for this test: Xorg is not installed"
  gtest DisplayTest.After
} >"$tmp/xorg.out"
{
  gtest BusTest.Names "dbus-daemon is not installed"
  gtest RandRTest.Killed "run by UnsafeModeIsRevertedAfterTheApplicationIsKilled"
} >"$tmp/other.out"
gtest PlainTest.Works >"$tmp/plain.out"

# case name | variable | expected status | tests (name:output file or exit 77) | named
cases=(
  "nothing skipped||0|PlainTest:plain e2e.about_window:plain|"
  "other skips||0|BusTest:other|"
  "an end-to-end script||1|PlainTest:plain e2e.about_window:77|e2e.about_window"
  "an Xorg test||1|DisplayTest:xorg|DisplayTest.Outputs"
  "both, allowed|1|0|DisplayTest:xorg e2e.tray_icon:77|DisplayTest.Outputs e2e.tray_icon"
  "both, set otherwise|yes|1|DisplayTest:xorg e2e.tray_icon:77|DisplayTest.Outputs e2e.tray_icon"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name variable expected tests named <<<"$row"
  project="$tmp/${name//[ ,]/_}"
  mkdir -p "$project"
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(skips NONE)'
    echo 'enable_testing()'
    for test in $tests; do
      if [ "${test#*:}" = 77 ]; then
        echo "add_test(NAME ${test%%:*} COMMAND sh -c \"echo '[e2e] SKIP: no namespace'; exit 77\")"
        echo "set_tests_properties(${test%%:*} PROPERTIES SKIP_RETURN_CODE 77)"
      else
        echo "add_test(NAME ${test%%:*} COMMAND cat $tmp/${test#*:}.out)"
      fi
    done
  } >"$project/CMakeLists.txt"
  cmake -S "$project" -B "$project/build" >/dev/null
  # As scripts/test runs ctest.
  ctest --test-dir "$project/build" --output-junit "$project/report.xml" \
    --test-output-size-passed 100000000 >/dev/null
  status=0
  out=$(LUMETRA_ALLOW_SKIPPED_TESTS=$variable python3 "$check" "$project/report.xml") || status=$?
  [ "$status" = "$expected" ] || fail "$name: status $status, not $expected: $out"
  for test in $named; do
    grep -q "^  $test: " <<<"$out" || fail "$name: $test is not named: $out"
  done
  [ -n "$named" ] || [ -z "$out" ] || fail "$name: says $out"
  if [ "$expected" = 1 ]; then
    grep -qF "LUMETRA_ALLOW_SKIPPED_TESTS=1" <<<"$out" || fail "$name: the variable is not named: $out"
  fi
done
echo PASS
