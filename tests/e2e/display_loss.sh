#!/usr/bin/env bash
# The real kelvaro when its X server goes away under its window (a logout, a
# crashed Xwayland): the program ends with exit status 1, without a signal
# and without a core dump. Qt names the cause in one line of its own.
# Usage: display_loss.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

KNOWN_WARNINGS+=('^The X11 connection broke \(error [0-9]+\)\. Did the X11 server die\?$')

# The program runs on an X server of the test's own, which the test ends.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 3>"$WORK/display" \
    >"$WORK/xvfb.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; e2e_cleanup' EXIT
wait_for test -s "$WORK/display" || die "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$WORK/display")

e2e_start LC_ALL=C.UTF-8
activate
type_keys 25
sync_window
kill "$server"
expect_exit "the X server ended" 1
e2e_finish
