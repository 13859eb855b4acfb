#!/usr/bin/env bash
# Where the real kelvaro's window stands, on the screen size and under the
# window manager that the environment gives (KELVARO_E2E_SIZE, KELVARO_E2E_WM,
# see lib.sh). Its outer rectangle, frame included, is 338 x 330 with its
# top-left corner at (1356, 62), moved left only as far as a narrower screen
# needs to show all of it; under a window manager the rectangle is read as
# the client area grown by _NET_FRAME_EXTENTS, and the window keeps it when
# the frame changes (openbox switching its theme, in the rows without a
# reserved edge). A close request through the window manager ends the
# program with exit status 0. KELVARO_E2E_RESERVED (right or top, under
# openbox) reserves 100 pixels at that edge of the screen, as a panel does:
# the window then stays within the rest, the free area.
# Usage: placement.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

read -r screen_width screen_height <<<"${SCREEN_SIZE/x/ }"
area_left=0
area_top=0
area_width=$screen_width
area_height=$screen_height
reserved=${KELVARO_E2E_RESERVED:-}
workarea_reserved() {
    [[ $(xprop -root -notype _NET_WORKAREA) == *"= $area_left, $area_top, $area_width, $area_height"* ]]
}
if [[ -n $reserved ]]; then
    [[ $WM == openbox ]] || die "a reserved edge needs openbox"
    sed -i "/<margins>/,/<\/margins>/ s|<$reserved>[0-9]*</$reserved>|<$reserved>100</$reserved>|" \
        "$WORK/openbox-rc.xml"
    case $reserved in
    right) area_width=$((screen_width - 100)) ;;
    top) area_top=100 area_height=$((screen_height - 100)) ;;
    *) die "unknown edge \"$reserved\"" ;;
    esac
    # openbox may pass over the request while it is still busy starting:
    # ask again each second until the free area has changed.
    for ((i = 0; i < PATIENCE; ++i)); do
        openbox --reconfigure
        PATIENCE=1 wait_for workarea_reserved && break
    done
    workarea_reserved || die "openbox did not reserve the $reserved edge: $(xprop -root _NET_WORKAREA)"
fi
x=1356
y=62
((y < area_top)) && y=$area_top
((x + 338 > area_left + area_width)) && x=$((area_left + area_width - 338))
((y + 330 > area_top + area_height)) && y=$((area_top + area_height - 330))
expected="$x $y 338 330"

e2e_start LC_ALL=C.UTF-8
expect_geometry "on a ${SCREEN_SIZE} screen${WM:+ under $WM}${reserved:+, $reserved edge reserved}" \
    "$expected"
if [[ -n $WM ]]; then
    [[ $(frame_extents "$WINDOW") != "0 0 0 0" ]] || fail "$WM drew no frame around the window"
fi
echo "outer rectangle $(window_geometry), frame $(frame_extents "$WINDOW")"

if [[ $WM == openbox && -z $reserved ]]; then
    before=$(frame_extents "$WINDOW")
    sed -i '/<theme>/,/<\/theme>/ s|<name>[^<]*</name>|<name>Artwiz-boxed</name>|' \
        "$WORK/openbox-rc.xml"
    # openbox may pass over the request while it is still busy starting:
    # ask again each second until the frame changes.
    switched=0
    for ((i = 0; i < PATIENCE && !switched; ++i)); do
        openbox --reconfigure
        for ((j = 0; j < 20; ++j)); do
            if [[ $(frame_extents "$WINDOW") != "$before" ]]; then
                switched=1
                break
            fi
            sleep 0.05
        done
    done
    ((switched)) || fail "the theme switch did not change the frame ($before)"
    expect_geometry "after the theme switch ($(frame_extents "$WINDOW"))" "$expected"
    echo "theme switch: frame $before, then $(frame_extents "$WINDOW")"
fi

if [[ -n $WM ]]; then
    "$WM_MESSAGE" ask-close "$WINDOW"
    expect_exit "close request through $WM" 0
else
    "$WM_MESSAGE" close "$WINDOW" || fail "the window refuses WM_DELETE_WINDOW"
    expect_exit "close request" 0
fi

e2e_finish
