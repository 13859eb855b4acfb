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

# A visible window of process `pid` other than the program's window, found
# by its process rather than its title; waits for it.
find_window() {
    local pid=$1 id i
    for ((i = 0; i < PATIENCE * 20; ++i)); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            if [[ $id != "$WINDOW" ]]; then
                echo "$id"
                return
            fi
        done
        sleep 0.05
    done
}

e2e_start LC_ALL=C.UTF-8
expect_title "the window" "$WINDOW" Kelvaro
activate
type_over LabeledEditT 1e400
box=$(find_window "$PID")
if [[ -n $box ]]; then
    expect_title "the overflow box" "$box" Kelvaro
    xdotool windowfocus --sync "$box"
    key Return
else
    fail "no overflow box"
fi
click ButtonEnde
expect_exit "Ende" 0
# The X server may give the next program's windows the same numbers.
WINDOW=

"$SHOW_BOX" >"$WORK/box.out" 2>&1 &
box_pid=$!
box=$(find_window "$box_pid")
if [[ -n $box ]]; then
    expect_title "the Anwendungsfehler box" "$box" Anwendungsfehler
    xdotool windowfocus --sync "$box"
    key Return
else
    fail "no Anwendungsfehler box ($(cat "$WORK/box.out"))"
    kill "$box_pid"
fi
wait "$box_pid"

e2e_finish
