#!/usr/bin/env bash
# The titles of the real kelvaro's windows as the window system holds them
# (_NET_WM_NAME and WM_NAME): "Kelvaro" for the window and for the error box
# of a floating-point overflow, and "Anwendungsfehler" for the box of a
# window that cannot be made (shown by show_box, the program's own box
# routine), each exactly, with nothing appended.
# Usage: box_titles.sh <kelvaro> <wm_message> <show_box>
source "$(dirname "$0")/lib.sh" "$@"
SHOW_BOX=$(realpath "$3")

# expect_title <what> <window> <title>
expect_title() {
    local what=$1 window=$2 title=$3 property value
    for property in _NET_WM_NAME WM_NAME; do
        value=$(xprop -id "$window" -notype "$property" 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
        [[ $value == "$title" ]] || fail "$what: $property is \"$value\", expected \"$title\""
    done
}

# True while window `box` of process `pid` shows.
box_shows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -qx "$2"
}

# Waits for a box of process `pid` (a visible window other than the
# program's, found by its process rather than its title), checks its title,
# closes it with Enter and waits until it is gone.
expect_box() {
    local what=$1 pid=$2 title=$3 box
    box=$(other_window --pid "$pid")
    if [[ -z $box ]]; then
        fail "no $what"
        return 1
    fi
    expect_title "$what" "$box" "$title"
    xdotool windowfocus --sync "$box"
    key Return
    if ! wait_for eval '! box_shows "$pid" "$box"'; then
        fail "the $what stays open after Enter"
        return 1
    fi
}

e2e_start LC_ALL=C.UTF-8
expect_title "the window" "$WINDOW" Kelvaro
activate
type_over LabeledEditT 1e400
expect_box "overflow box" "$PID" Kelvaro
click ButtonEnde
expect_exit "Ende" 0
# The X server may give the next program's windows the same numbers.
WINDOW=

# Its messages are kept, so that a box that never came can be told apart
# from a show_box that could not start.
box_errors=$(mktemp)
"$SHOW_BOX" >/dev/null 2>"$box_errors" &
box_pid=$!
if ! expect_box "Anwendungsfehler box" "$box_pid" Anwendungsfehler ||
    ! wait_for eval '! kill -0 "$box_pid" 2>/dev/null'; then
    kill "$box_pid" 2>/dev/null
    sed 's/^/show_box: /' "$box_errors" >&2
fi
wait "$box_pid"
rm -f "$box_errors"

e2e_finish
