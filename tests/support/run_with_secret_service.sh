#!/bin/sh
# Runs a command inside a private D-Bus session with its own unlocked Secret Service
# (gnome-keyring), so that tests of the protected credential store never touch a real
# keyring. Exits 77 (skipped) when no Secret Service can be started, unless a failure
# is asked for instead: under CI (the CI variable set and not empty, as CI services
# set it) or with VELUMARK_REQUIRE_SECRET_SERVICE=1.
#   run_with_secret_service.sh <command> [arguments...]
set -u

unavailable() {
    echo "run_with_secret_service: $1" >&2
    if [ -n "${CI:-}" ] || [ "${VELUMARK_REQUIRE_SECRET_SERVICE:-0}" = "1" ]; then
        echo "run_with_secret_service: a Secret Service is required here (CI or VELUMARK_REQUIRE_SECRET_SERVICE)" >&2
        exit 1
    fi
    echo "run_with_secret_service: SKIPPED (no Secret Service can be started)" >&2
    exit 77
}

if [ -z "${VELUMARK_IN_PRIVATE_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null 2>&1 || unavailable "dbus-run-session not found (package dbus)"
    VELUMARK_IN_PRIVATE_BUS=1 exec dbus-run-session -- sh "$0" "$@"
fi

command -v gnome-keyring-daemon >/dev/null 2>&1 || unavailable "gnome-keyring-daemon not found (package gnome-keyring)"
command -v dbus-send >/dev/null 2>&1 || unavailable "dbus-send not found (package dbus)"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velumark-keyring.XXXXXX") || unavailable "no temporary folder"
mkdir -p "$scratch/runtime" "$scratch/data" "$scratch/config"
chmod 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"

# A non-empty password on standard input unlocks (and creates) the login keyring
# without any prompt.
printf 'velumark-test-keyring\n' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$scratch/keyring.log" 2>&1 &
keyring=$!

cleanup() {
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null
    rm -rf "$scratch"
}

ready=0
tries=0
while [ $tries -lt 100 ]; do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        ready=1
        break
    fi
    kill -0 "$keyring" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
done
if [ $ready -ne 1 ]; then
    cat "$scratch/keyring.log" >&2
    cleanup
    unavailable "gnome-keyring-daemon did not provide org.freedesktop.secrets"
fi

VELUMARK_SECRET_SERVICE=1 "$@"
status=$?
cleanup
exit $status
