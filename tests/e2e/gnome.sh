#!/usr/bin/env bash
# The real kelvaro on a GNOME desktop: under mutter, which offers both
# Wayland and, through Xwayland, X11 (KELVARO_E2E_WM=mutter, see lib.sh),
# with Qt's Wayland platform installed. The program runs through X11 and so
# keeps its outer rectangle: 338 x 330 at (1356, 62), moved left only as far
# as a narrower screen needs. Typing works, and a close request through
# mutter ends it with exit status 0 and nothing on standard error.
# Usage: gnome.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

read -r screen_width _ <<<"${SCREEN_SIZE/x/ }"
x=1356
((x + 338 > screen_width)) && x=$((screen_width - 338))

e2e_start LC_ALL=C.UTF-8
[[ -n $WAYLAND_DISPLAY && -S $WAYLAND_DISPLAY ]] || fail "no Wayland display beside X11"
expect_geometry "on a ${SCREEN_SIZE} screen under mutter" "$x 62 338 330"
[[ $(frame_extents "$WINDOW") != "0 0 0 0" ]] || fail "mutter drew no frame around the window"
echo "outer rectangle $(window_geometry), frame $(frame_extents "$WINDOW")"

activate
type_over LabeledEditT 25
expect_row "25 degrees on a Pt1000" "1000" "25" "" "1097.30" "-999.00" "ok"

"$WM_MESSAGE" ask-close "$WINDOW"
expect_exit "close request through mutter" 0
e2e_finish
