#!/usr/bin/env bash
# The worked sequence of the calculator window, played on the real kelvaro as
# a user plays it, each row checked in all five fields and the status label;
# then "Ende" ends the program with exit status 0. Under a window manager
# (KELVARO_E2E_WM) the window manager gives the first focus, and leaving the
# window for another one, minimising and restoring it change nothing: the
# first activation happens once.
# Usage: sequence.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

e2e_start LC_ALL=C.UTF-8

# The window asks for its outer top-left corner at (1356, 62) and an outer
# size of 338 x 330; with no window manager there is no frame to subtract.
geometry=$(window_geometry)
[[ $geometry == "1356 62 338 330" ]] || fail "window at/size $geometry, expected 1356 62 338 330"

if [[ -z $WM ]]; then
    # 0: shown, not yet active. Reading a field would mean clicking it, which
    # activates the window, so this row is read from the screen alone (the
    # status first: it waits for the window to be painted).
    expect_status "0" "LabelPTok"
    for field in LabeledEditPTtyp LabeledEditT LabeledEditR LabeledEditRout LabeledEditTout; do
        looks_empty "$field" || fail "0: $field is not empty before the first activation"
    done
    activate
else
    # A window manager gives the new window the focus itself.
    wait_for eval '[[ $(xdotool getwindowfocus) == "$WINDOW" ]]' ||
        fail "1: $WM did not give the window the focus"
fi

# 1: the first activation selects Pt1000; the type field has the focus with
# its whole text selected, so a plain Ctrl+C copies "1000".
marker=$(clipboard_marker)
key ctrl+c
sync_window
[[ $(clipboard) == 1000 ]] || fail "1: the type field is not focused with 1000 selected"
expect_row "1" "1000" "" "" "1000.00" "-999.00" "ok"

# Reading the fields moved the focus; Shift+Tab from the temperature field
# enters the type field by keyboard, which selects its text again.
click LabeledEditT shift+Tab

type_keys 100
expect_row "2 type 100 over the selection" "100" "" "" "100.00" "-999.00" "ok"

click LabeledEditT
type_keys 25
expect_row "3 temperature 25" "100" "25" "" "109.73" "-999.00" "ok"

backspace LabeledEditT 2
type_keys 100
expect_row "4 temperature changed to 100" "100" "100" "" "138.51" "-999.00" "ok"

click ButtonNachR
expect_row "5 nach Ri" "100" "100" "138.51" "138.51" "100.01" "ok"

type_over LabeledEditPTtyp 500
expect_row "6 type replaced by 500" "500" "100" "" "692.53" "-999.00" "ok"

type_over LabeledEditPTtyp 200
expect_row "7 type replaced by 200" "200" "100" "" "692.53" "-999.00" "PT-Typ falsch"

type_over LabeledEditT 50
expect_row "8 temperature changed to 50" "200" "50" "" "692.53" "-999.00" "PT-Typ falsch"

append LabeledEditPTtyp 0
expect_row "9 a 0 appended to the type" "" "50" "" "692.53" "-999.00" "PT-Typ falsch"

if [[ -n $WM ]]; then
    # With the type field empty, a second activation would show: it puts
    # 1000 into it.
    xmessage -name other -geometry +10+10 other >/dev/null 2>&1 &
    other_pid=$!
    other=$(timeout "$PATIENCE" xdotool search --sync --onlyvisible --classname '^other$' |
        head -n 1)
    xdotool windowactivate --sync "$other"
    xdotool windowactivate --sync "$WINDOW"
    expect_row "9 after another window had the focus" "" "50" "" "692.53" "-999.00" "PT-Typ falsch"
    xdotool windowminimize --sync "$WINDOW"
    xdotool windowactivate --sync "$WINDOW"
    expect_row "9 after minimising and restoring" "" "50" "" "692.53" "-999.00" "PT-Typ falsch"
    kill "$other_pid"
fi

click LabeledEditPTtyp
type_keys 1000
expect_row "10 type 1000 into the empty field" "1000" "50" "" "1194.00" "-999.00" "ok"

click ButtonEnde
expect_exit "Ende" 0

e2e_finish
