#!/usr/bin/env bash
# A temperature beyond the range of doubles in the real kelvaro: the error
# box "Gleitkommaüberlauf." comes up over the window with the focus, the
# output keeps its text, and once the box is closed the window works on. The
# same overflow met inside the type handler stops it before the status label.
# The box is checked for what matters, not for how a Qt version or theme
# paints it: its title, the focus, the kind of its icon (box_icon finds it
# among the standard ones that this Qt draws) and its one button, which takes
# Enter. (The window's own test reads the box's text and icon from the box.)
# Usage: overflow.sh <kelvaro> <wm_message> <box_icon>
source "$(dirname "$0")/lib.sh" "$@"
BOX_ICON=$(realpath "$3")

# Waits for the error box (a second visible window titled "Kelvaro"), checks
# that it has the focus and shows the icon of an error, and closes it with
# Enter, which its one button "OK" takes.
close_error_box() {
    local step=$1 box icon i
    box=$(other_window --name '^Kelvaro$')
    if [[ -z $box ]]; then
        fail "$step: no error box"
        return
    fi
    wait_for eval '[[ $(xdotool getwindowfocus) == "$box" ]]' || fail "$step: the error box has no focus"
    # The icon, once the box has painted it.
    for ((i = 0; i < 30; ++i)); do
        capture "$box" "$(xdotool getwindowgeometry --shell "$box" |
            awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w "x" h "+0+0"}')" "$WORK/box.png"
        icon=$("$BOX_ICON" "$WORK/box.png")
        [[ $icon == critical ]] && break
        sleep 0.1
    done
    [[ $icon == critical ]] || fail "$step: the error box's icon is of the kind \"$icon\", not critical"
    key Return
    for ((i = 0; i < 100; ++i)); do
        xdotool search --onlyvisible --name '^Kelvaro$' 2>/dev/null | grep -qx "$box" || return
        sleep 0.05
    done
    fail "$step: the error box stays open after Enter"
}

e2e_start LC_ALL=C.UTF-8
activate

# The edit 1e40 is out of range (0.00); the edit 1e400 overflows.
type_over LabeledEditT 1e400
close_error_box "1e400"
expect_row "after the box" "1000" "1e400" "" "0.00" "-999.00" "ok"

type_over LabeledEditT 25
expect_row "the window works on" "1000" "25" "" "1097.30" "-999.00" "ok"

# With 1e400 in the temperature field, the type 500 runs the temperature
# handler, which overflows: the type handler stops before the resistance
# handler and before the status, which keeps "PT-Typ falsch" from the edit 50.
type_over LabeledEditT 1e400
close_error_box "1e400 again"
type_over LabeledEditPTtyp 500
close_error_box "type 500"
expect_row "after the type 500" "500" "1e400" "" "0.00" "-999.00" "PT-Typ falsch"

click ButtonEnde
expect_exit "Ende" 0

e2e_finish
