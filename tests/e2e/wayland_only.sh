#!/usr/bin/env bash
# The real kelvaro where only Wayland is at hand: under mutter (see lib.sh)
# with DISPLAY unset. It runs as a Wayland client whose window, decoration
# included, is 338 x 330 from its first picture on (the window geometry that
# it gives the compositor, read from Wayland's protocol log). When the
# compositor goes away, the program ends with exit status 1, without a
# signal, and with nothing on standard error but Qt's line about the loss.
# Usage: wayland_only.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

log=$WORK/stderr
runtime=$(mktemp -d "$WORK/runtime.XXXXXX")
chmod 700 "$runtime"
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DEBUG=client LC_ALL=C.UTF-8 \
    "${LAUNCHER[@]}" "$KELVARO" >"$WORK/stdout" 2>"$log" &
PID=$!

# The first picture is the first buffer attached to a surface.
wait_for grep -q 'wl_surface[@#][0-9]*\.attach(wl_buffer' "$log" ||
    die "no picture of the window within $PATIENCE s"
shown=$(sed -n '/set_window_geometry/h; /wl_surface[@#][0-9]*\.attach(wl_buffer/{x; p; q}' "$log")
[[ $shown == *"set_window_geometry(0, 0, 338, 330)" ]] ||
    fail "the first picture goes out with the window geometry \"${shown##*-> }\", expected 338 x 330"
settled=$(grep 'set_window_geometry' "$log" | tail -n 1)
[[ $settled == *"(0, 0, 338, 330)" ]] || fail "the window geometry became \"${settled##*-> }\""

kill "$WM_PID"
WM_PID=
# The protocol log's lines start with a time stamp in brackets.
grep -v '^\[' "$log" >"$WORK/stderr.qt"
mv "$WORK/stderr.qt" "$log"
KNOWN_WARNINGS+=('^The Wayland connection broke\. Did the Wayland compositor die\?$')
expect_exit "the compositor ended" 1
e2e_finish
