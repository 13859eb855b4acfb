#!/usr/bin/env bash
# The worked sequence of the calculator window (tests/support/
# window_sequence.txt, the table that the model's and the window's tests run
# too), played on the real kelvaro as a user plays it, each row checked in
# all five fields and the status label; then "Ende" ends the program with
# exit status 0. Under a window manager (KELVARO_E2E_WM) the window manager
# gives the first focus, and leaving the window for another one, minimising
# and restoring it change nothing: the first activation happens once.
# Usage: sequence.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

SEQUENCE=$E2E_DIR/../support/window_sequence.txt

e2e_start LC_ALL=C.UTF-8

# The window asks for its outer top-left corner at (1356, 62) and an outer
# size of 338 x 330; with no window manager there is no frame to subtract.
geometry=$(window_geometry)
[[ $geometry == "1356 62 338 330" ]] || fail "window at/size $geometry, expected 1356 62 338 330"

trim() {
    local text=$1
    text=${text#"${text%%[! ]*}"}
    printf %s "${text%"${text##*[! ]}"}"
}

# With the type field empty, a second activation would show: it puts 1000
# into it. Checked under a window manager, which can switch windows.
expect_no_second_activation() {
    local step=$1 other other_pid
    xmessage -name other -geometry +10+10 other >/dev/null 2>&1 &
    other_pid=$!
    other=$(timeout "$PATIENCE" xdotool search --sync --onlyvisible --classname '^other$' |
        head -n 1)
    xdotool windowactivate --sync "$other"
    xdotool windowactivate --sync "$WINDOW"
    expect_row "$step after another window had the focus" "${expected[@]}" "$status"
    xdotool windowminimize --sync "$WINDOW"
    xdotool windowactivate --sync "$WINDOW"
    expect_row "$step after minimising and restoring" "${expected[@]}" "$status"
    kill "$other_pid"
}

steps=0
while IFS='|' read -r -a cells; do
    [[ ${#cells[@]} -eq 0 || ${cells[0]} == \#* ]] && continue
    for i in "${!cells[@]}"; do
        cells[i]=$(trim "${cells[i]}")
    done
    step=${cells[0]} action=${cells[1]} field=${cells[2]} keys=${cells[3]}
    expected=("${cells[@]:4:5}") status=${cells[9]}
    steps=$((steps + 1))
    case $action in
    shown)
        # Shown, not yet active: only without a window manager, which would
        # activate it. Reading a field would mean clicking it, which
        # activates the window, so this row is read from the screen alone
        # (the status first: it waits for the window to be painted).
        [[ -z $WM ]] || continue
        expect_status "$step" "$status"
        for i in "${!expected[@]}"; do
            [[ -z ${expected[i]} ]] || fail "$step: a shown field can only be checked empty"
        done
        for control in LabeledEditPTtyp LabeledEditT LabeledEditR LabeledEditRout \
            LabeledEditTout; do
            looks_empty "$control" || fail "$step: $control is not empty before the first activation"
        done
        continue
        ;;
    activate)
        if [[ -z $WM ]]; then
            activate
        else
            # A window manager gives the new window the focus itself.
            wait_for eval '[[ $(xdotool getwindowfocus) == "$WINDOW" ]]' ||
                fail "$step: $WM did not give the window the focus"
        fi
        # The type field has the focus with its whole text selected, so a
        # plain Ctrl+C copies it.
        clipboard_marker >/dev/null
        key ctrl+c
        sync_window
        [[ $(clipboard) == "${expected[0]}" ]] ||
            fail "$step: the type field is not focused with ${expected[0]} selected"
        ;;
    over) type_over "$field" "$keys" ;;
    append) append "$field" "$keys" ;;
    nachri) click ButtonNachR ;;
    *) die "unknown action $action in $SEQUENCE" ;;
    esac
    expect_row "$step" "${expected[@]}" "$status"
    if [[ -n $WM && $action != activate && -z ${expected[0]} ]]; then
        expect_no_second_activation "$step"
    fi
done <"$SEQUENCE"
((steps == 11)) || fail "the table holds $steps steps, expected 0 to 10"

click ButtonEnde
expect_exit "Ende" 0

e2e_finish
