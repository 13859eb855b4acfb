#!/usr/bin/env bash
# The real kelvaro started where there is no display to open: with DISPLAY
# unset, with DISPLAY naming a display that does not exist, and with only
# WAYLAND_DISPLAY naming one that does not exist. Each start
# fails as a start-up fails: exit status 217 (not an abort), one line on
# standard error that names the display, nothing on standard output.
# Usage: no_display.sh <kelvaro> [<wm_message>]
set -uo pipefail
if [[ $# -lt 1 ]]; then
    echo "usage: $0 <kelvaro> [<wm_message>]" >&2
    exit 2
fi
KELVARO=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A display number that no X server here holds.
number=$((500 + RANDOM % 400))
while [[ -e /tmp/.X11-unix/X$number || -e /tmp/.X$number-lock ]]; do
    number=$((number + 1))
done

# expect_failed_start <what> <expected line> <environment assignments...>
expect_failed_start() {
    local what=$1 expected=$2 code
    shift 2
    (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        "$@" "$KELVARO" >"$WORK/stdout" 2>"$WORK/stderr")
    code=$?
    [[ $code == 217 ]] || fail "$what: exit status $code, expected 217"
    [[ ! -s $WORK/stdout ]] || fail "$what: standard output: $(head -c 200 "$WORK/stdout")"
    [[ $(cat "$WORK/stderr") == "$expected" ]] ||
        fail "$what: standard error is \"$(cat "$WORK/stderr")\", expected one line \"$expected\""
    [[ -z $(find "$WORK" -name 'core*') ]] || fail "$what: a core dump"
}

expect_failed_start "DISPLAY unset" \
    "Runtime error 217: Keine Anzeige: DISPLAY ist nicht gesetzt" LC_ALL=C.UTF-8
expect_failed_start "DISPLAY=:$number" \
    "Runtime error 217: Die Anzeige \":$number\" lässt sich nicht öffnen" \
    LC_ALL=C.UTF-8 DISPLAY=":$number"
# Only a Wayland display named, and none there: the Wayland client cannot
# start (Qt's Wayland platform is installed here).
expect_failed_start "WAYLAND_DISPLAY=kelvaro-none-$number, DISPLAY unset" \
    "Runtime error 217: Die Wayland-Anzeige \"kelvaro-none-$number\" lässt sich nicht öffnen" \
    LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$WORK" WAYLAND_DISPLAY="kelvaro-none-$number"

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
