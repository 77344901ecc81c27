#!/bin/sh
# Runs a command inside a private D-Bus session bus of its own, so that tests of the
# desktop's bus services (the screenshot portal) talk to their fakes and never to the
# desktop's. Exits 77 (skipped) when no bus can be started, unless a failure is asked
# for instead: under CI (the CI variable set and not empty).
#   run_with_session_bus.sh <command> [arguments...]
set -u

if [ -z "${VELUMARK_IN_PRIVATE_BUS:-}" ]; then
    if ! command -v dbus-run-session >/dev/null 2>&1; then
        echo "run_with_session_bus: dbus-run-session not found (package dbus)" >&2
        [ -n "${CI:-}" ] && exit 1
        echo "run_with_session_bus: SKIPPED (no session bus can be started)" >&2
        exit 77
    fi
    VELUMARK_IN_PRIVATE_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi

VELUMARK_PRIVATE_BUS=1 exec "$@"
