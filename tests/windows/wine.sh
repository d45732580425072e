#!/usr/bin/env bash
# Runs the Windows program's tests under Wine, in a prefix of the build
# folder's own, made fresh for each test run:
#   wine.sh start PREFIX        makes the prefix and starts its server, which stays
#   wine.sh run PREFIX EXE ...  runs EXE in it (no display, no sound device)
#   wine.sh stop PREFIX         stops the server
# A missing Wine fails with the package to install.
set -euo pipefail

action=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# Nothing of Wine's own that a console program does not need, and no sound
# device: ALSA's and PulseAudio's drivers say nothing then.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d}"
unset DISPLAY WAYLAND_DISPLAY
# HOFEDIT_WINE_UID runs Wine as that user (root writes to read-only files,
# under Wine too); the prefix is then theirs, and so is HOME, beside it.
as_user() {
    if [ -n "${HOFEDIT_WINE_UID:-}" ]; then
        HOME="$WINEPREFIX.home" setpriv --reuid="$HOFEDIT_WINE_UID" --regid="$HOFEDIT_WINE_UID" \
            --clear-groups "$@"
    else
        "$@"
    fi
}

for tool in wine wineserver wineboot; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: Debian's wine package runs the Windows tests (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

case $action in
    start)
        as_user wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX" "$WINEPREFIX.home"
        mkdir -p "$WINEPREFIX" "$WINEPREFIX.home"
        if [ -n "${HOFEDIT_WINE_UID:-}" ]; then
            chown "$HOFEDIT_WINE_UID:$HOFEDIT_WINE_UID" "$WINEPREFIX" "$WINEPREFIX.home"
        fi
        # Wine's server and services outlive the call: none of them may hold
        # the test's output open, or the test runner waits for them.
        if ! as_user wineboot -i </dev/null >/dev/null 2>&1; then
            echo "wineboot could not make a Wine prefix in $WINEPREFIX" >&2
            exit 1
        fi
        as_user wineserver -w
        # A server that stays for the whole run: each test's start is then quick.
        as_user wineserver -p </dev/null >/dev/null 2>&1
        as_user wine cmd /c exit </dev/null >/dev/null 2>&1
        ;;
    run)
        as_user wine "$@"
        ;;
    stop)
        as_user wineserver -k 2>/dev/null || true
        ;;
    *)
        echo "usage: wine.sh start|run|stop PREFIX [EXE ARGS...]" >&2
        exit 2
        ;;
esac
