#!/usr/bin/env bash
# The two ordinary ways out of the real kelvaro, each from a fresh start with
# a type chosen by the user: a click on "Ende", and a close request to the
# window (WM_DELETE_WINDOW, what the close box of a window manager sends).
# Both end the process with exit status 0 and nothing on standard error.
# Usage: ways_out.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

e2e_start LC_ALL=C.UTF-8
activate
type_keys 500
expect_row "before Ende" "500" "" "" "500.00" "-999.00" "ok"
click ButtonEnde
expect_exit "Ende" 0

e2e_start LC_ALL=C.UTF-8
activate
type_keys 100
expect_row "before the close request" "100" "" "" "100.00" "-999.00" "ok"
"$WM_MESSAGE" close "$WINDOW" || fail "the window refuses WM_DELETE_WINDOW"
expect_exit "close request" 0

e2e_finish
