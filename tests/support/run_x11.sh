#!/usr/bin/env bash
# Runs the x11 test program under Xvfb: run_x11.sh <xvfb-run or empty> <program> [gtest args].
# Without xvfb-run the group is skipped (exit 77), except in CI, where that is a failure.
set -u
xvfb=$1
program=$2
shift 2
if [[ -z "$xvfb" || ! -x "$xvfb" ]]; then
  echo "xvfb-run not found: the x11 tests cannot run" >&2
  if [[ -n "${CI:-}" ]]; then exit 1; fi
  exit 77
fi
export QT_QPA_PLATFORM=xcb
exec "$xvfb" -a -s "-screen 0 1280x800x24" "$program" "$@"
