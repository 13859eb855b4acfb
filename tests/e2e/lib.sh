# The end-to-end tests' way of meeting the real kelvaro as a user does: on
# its own virtual X screen (Xvfb, 96 dpi; 1920 x 1080 and no window manager
# unless the environment asks for others), found by its title, clicked and
# typed into with xdotool, its fields read through the clipboard (click,
# select all, copy) with xclip, and its status label compared with reference
# screenshots (ImageMagick).
#
# A test sources this file with its own arguments:
#     source "$(dirname "$0")/lib.sh" "$@"    # <kelvaro> <wm_message>
# and ends with e2e_finish. The first sourcing re-runs the test under
# xvfb-run; the second one, on the virtual screen, sets everything up.
#
# Reference screenshots live in tests/e2e/reference. KELVARO_E2E_RECORD=1
# writes what the test sees as the new references instead of comparing.
# KELVARO_E2E_LAUNCHER runs the program through a tool (e.g. valgrind), and
# KELVARO_E2E_PATIENCE (seconds, default 20) is how long the tests wait for
# the window to show and for the program to end. KELVARO_E2E_SIZE (e.g.
# 1366x768) is the size of the virtual screen, and KELVARO_E2E_WM (openbox or
# xfwm4) a window manager that runs on it; xfwm4 keeps its settings behind a
# D-Bus session, which the test then gets of its own. KELVARO_E2E_WM=mutter
# runs GNOME's compositor instead of Xvfb: headless, on a virtual monitor of
# that size, in a D-Bus session of its own, with the Xwayland that it starts
# itself; the program then sees both DISPLAY and WAYLAND_DISPLAY, as on a
# GNOME desktop.

if [[ $# -lt 2 ]]; then
    echo "usage: $0 <kelvaro> <wm_message>" >&2
    exit 2
fi
WM=${KELVARO_E2E_WM:-}
SCREEN_SIZE=${KELVARO_E2E_SIZE:-1920x1080}
if [[ -z ${KELVARO_E2E_SCREEN:-} && $WM == mutter ]]; then
    export KELVARO_E2E_SCREEN=1
    # mutter refuses to start Xwayland unless /tmp/.X11-unix is writable by
    # everyone (mode 1777); an X server started with umask 022 may have made
    # it 1755. The test then gets a private one in a mount namespace, or,
    # where it may not make one, gives the folder its usual mode.
    if [[ -d /tmp/.X11-unix && $(stat -c %a /tmp/.X11-unix) != 1777 ]]; then
        if unshare --mount true 2>/dev/null; then
            exec unshare --mount --propagation private sh -c \
                'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec dbus-run-session -- "$@"' \
                sh "$0" "$@"
        fi
        chmod 1777 /tmp/.X11-unix ||
            { echo "FAIL: /tmp/.X11-unix is not writable by everyone" >&2; exit 1; }
    fi
    exec dbus-run-session -- "$0" "$@"
fi
if [[ -z ${KELVARO_E2E_SCREEN:-} ]]; then
    export KELVARO_E2E_SCREEN=1
    session=()
    [[ $WM == xfwm4 ]] && session=(dbus-run-session --)
    # -a picks a free display from a random start, so that tests that run
    # at the same time on this machine rarely try the same number. The
    # server does not reset when its last client leaves, which would refuse
    # a program that connects just then (the next program of a test).
    exec xvfb-run -a -n $((100 + RANDOM % 800)) \
        -s "-screen 0 ${SCREEN_SIZE}x24 -dpi 96 -nolisten tcp -noreset" "${session[@]}" "$0" "$@"
fi

set -uo pipefail
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR

KELVARO=$(realpath "$1")
WM_MESSAGE=$(realpath "$2")
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REFERENCES=$E2E_DIR/reference
WORK=$(mktemp -d)
PATIENCE=${KELVARO_E2E_PATIENCE:-20}
read -r -a LAUNCHER <<<"${KELVARO_E2E_LAUNCHER:-}"
PID=
WINDOW=
WM_PID=
failures=0

# Client rectangles (left top width height) of the controls the tests use.
# Without a window manager the window has no frame: client = window.
declare -A CONTROL=(
    [LabeledEditPTtyp]="24 24 89 21"
    [LabeledEditT]="24 64 89 21"
    [LabeledEditR]="24 104 89 21"
    [LabeledEditRout]="160 64 73 21"
    [LabeledEditTout]="160 104 73 21"
    [ButtonNachR]="240 64 57 17"
    [ButtonEnde]="24 136 273 17"
)
# The status label LabelPTok starts at (160, 24) and grows with its text;
# this strip holds its longest text and nothing else.
STATUS_STRIP=120x13+160+24

# Lines on the program's standard error stream that are the platform's, not
# the program's. Extended regular expressions, one per known warning.
KNOWN_WARNINGS=(
    # Qt's note when the session has no runtime directory; the tests give
    # the program one, so it shows only when that directory is refused.
    '^QStandardPaths: '
)

e2e_cleanup() {
    local pid
    for pid in "$PID" "$WM_PID"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
        fi
    done
    rm -rf "$WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

die() {
    echo "FAIL: $*" >&2
    exit 1
}

# Ends the test: exit status 1 if anything failed.
e2e_finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# Prints the id of a visible window that `xdotool search --onlyvisible
# ARGS...` finds, other than the program's main window, once one is there;
# prints nothing if none comes within PATIENCE s. For the boxes.
other_window() {
    local id found= i
    for ((i = 0; i < PATIENCE * 20; ++i)); do
        for id in $(xdotool search --onlyvisible "$@" 2>/dev/null); do
            [[ $id != "$WINDOW" ]] && found=$id
        done
        [[ -n $found ]] && break
        sleep 0.05
    done
    echo "$found"
}

# Runs `command...` every 50 ms until it succeeds; fails after PATIENCE s.
wait_for() {
    local i
    for ((i = 0; i < PATIENCE * 20; ++i)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# True once a window manager has taken the screen: it names its check window
# on the root window.
wm_running() {
    xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q '# 0x'
}

# Starts the window manager that KELVARO_E2E_WM names, if any, and waits
# until it has taken the screen. openbox reads a copy of its configuration
# in the test's own directory, so that a test can change it.
start_window_manager() {
    case $WM in
    '') return ;;
    openbox)
        cp /etc/xdg/openbox/rc.xml "$WORK/openbox-rc.xml"
        openbox --config-file "$WORK/openbox-rc.xml" >"$WORK/wm.log" 2>&1 &
        ;;
    xfwm4) xfwm4 --compositor=off >"$WORK/wm.log" 2>&1 & ;;
    mutter)
        start_mutter
        return
        ;;
    *) die "unknown window manager \"$WM\"" ;;
    esac
    WM_PID=$!
    # A loaded machine (the sanitizers' suite beside a build) can take a
    # window manager many seconds to start: it gets three times the patience.
    PATIENCE=$((PATIENCE * 3)) wait_for wm_running ||
        die "$WM did not take the screen within $((PATIENCE * 3)) s: $(tail -n 3 "$WORK/wm.log")"
    # It names its check window early in its start; once it answers a
    # request, it manages new windows.
    "$WM_MESSAGE" wm-sync || die "$WM does not answer"
}

# Starts mutter as a headless Wayland compositor with its own runtime
# directory, and points DISPLAY, XAUTHORITY and WAYLAND_DISPLAY at it once
# Xwayland answers as a managed X11 display.
start_mutter() {
    local display auth
    export XDG_RUNTIME_DIR=$WORK/session-runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    mutter --headless --virtual-monitor "$SCREEN_SIZE" --wayland \
        --wayland-display=kelvaro-e2e >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    wait_for grep -q 'Using public X11 display :' "$WORK/wm.log" ||
        die "mutter did not offer an X11 display within $PATIENCE s: $(tail -n 3 "$WORK/wm.log")"
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$WORK/wm.log" | head -n 1)
    auth=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
    export DISPLAY=$display XAUTHORITY=$auth WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/kelvaro-e2e
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    wait_for wm_running || die "mutter did not take the X11 screen within $PATIENCE s"
    "$WM_MESSAGE" wm-sync || die "mutter does not answer"
}

# The extents of the frame that the window manager drew around a window, as
# "left right top bottom"; "0 0 0 0" when it has set none.
frame_extents() {
    local line
    line=$(xprop -id "$1" -notype _NET_FRAME_EXTENTS 2>/dev/null)
    if [[ $line =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
        echo "${BASH_REMATCH[*]:1}"
    else
        echo "0 0 0 0"
    fi
}

# The client area of a window on the screen, as "x y width height".
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# A window's outer rectangle, frame included, as "x y width height": its
# client area grown by the frame's extents.
outer_geometry() {
    local x y w h left right top bottom
    read -r x y w h <<<"$(client_geometry "$1")"
    read -r left right top bottom <<<"$(frame_extents "$1")"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# The program window's outer rectangle.
window_geometry() {
    outer_geometry "$WINDOW"
}

# Checks that the window's outer rectangle becomes `expected` ("x y width
# height"), waiting for the window manager to settle it.
expect_geometry() {
    local what=$1 expected=$2
    wait_for eval '[[ $(window_geometry) == "$expected" ]]' ||
        fail "$what: the window's outer rectangle is $(window_geometry), expected $expected"
}

# Sets WINDOW to the program's visible window titled "Kelvaro", if there is
# one. Its class as well as its title: a window manager that draws frames in
# a program of its own (mutter since GNOME 44) titles each frame window as
# the window inside, and that frame window holds invisible borders for
# resizing around what the user sees.
find_main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Kelvaro$' 2>/dev/null); do
        if [[ $(xprop -id "$id" -notype WM_CLASS 2>/dev/null) == *'"kelvaro", "kelvaro"' ]]; then
            WINDOW=$id
            return 0
        fi
    done
    return 1
}

# Starts the program as a user would, with the environment assignments
# given (e.g. LC_ALL=de_DE.UTF-8), and waits for its window titled "Kelvaro".
e2e_start() {
    local runtime
    runtime=$(mktemp -d "$WORK/runtime.XXXXXX")
    chmod 700 "$runtime"
    env XDG_RUNTIME_DIR="$runtime" "$@" "${LAUNCHER[@]}" "$KELVARO" \
        >"$WORK/stdout" 2>"$WORK/stderr" &
    PID=$!
    wait_for find_main_window
    [[ -n $WINDOW ]] || die "no visible window titled Kelvaro within $PATIENCE s"
}

# Gives the window the input focus: its first activation.
activate() {
    xdotool windowfocus --sync "$WINDOW"
}

# Returns once the program has handled every event sent to it so far.
sync_window() {
    "$WM_MESSAGE" sync "$WINDOW" || die "the program does not answer"
}

# Clicks the middle of a control, then presses the keys given, if any. The
# point is found on the screen: xdotool's own window-relative moves miss by
# the frame in a window that a window manager has framed. A window manager
# looks at each click before it passes it on; the keys wait for that.
click() {
    local x y w h left top control=$1
    shift
    read -r x y w h <<<"${CONTROL[$control]}"
    read -r left top _ <<<"$(client_geometry "$WINDOW")"
    xdotool mousemove $((left + x + w / 2)) $((top + y + h / 2)) click --delay 0 1
    if [[ -n $WM ]]; then
        "$WM_MESSAGE" wm-sync || die "$WM does not answer"
    fi
    if (($# > 0)); then
        key "$@"
    fi
}

# Presses keys (xdotool key syntax), with no pause between them.
key() {
    xdotool key --delay 0 "$@"
}

# Types `text` key by key into the focused control: one edit per character.
type_keys() {
    [[ -z $1 ]] || xdotool type --delay 2 -- "$1"
}

# Clicks the field, selects its whole text and types `text` over it.
type_over() {
    click "$1" ctrl+a
    type_keys "$2"
}

# Clicks the field and types `text` after its last character.
append() {
    click "$1" End
    type_keys "$2"
}

# Clicks the field and deletes its last `count` characters with Backspace.
backspace() {
    click "$1" End
    key --repeat "$2" BackSpace
}

# Puts a fresh marker text on the clipboard, owned by xclip.
clipboard_marker() {
    local marker="e2e-marker-$RANDOM$RANDOM" i
    # xclip stays in the background as the clipboard's owner; its output
    # must not hold the caller's command substitution open.
    printf %s "$marker" | xclip -selection clipboard -i >/dev/null 2>&1
    # xclip takes the clipboard in the background: wait until it has.
    for ((i = 0; i < 100; ++i)); do
        if [[ $(clipboard) == "$marker" ]]; then
            echo "$marker"
            return
        fi
        sleep 0.01
    done
    echo "FAIL: xclip did not take the clipboard" >&2
    echo "$marker"
}

clipboard() {
    xclip -selection clipboard -o 2>/dev/null
}

# The text of a field, read as a user can: click it, select all, copy, and
# read the clipboard. A field with no text copies nothing: the marker stays.
read_field() {
    local marker text
    marker=$(clipboard_marker)
    click "$1" ctrl+a ctrl+c
    sync_window
    text=$(clipboard)
    [[ $text == "$marker" ]] && text=
    printf %s "$text"
}

# Captures a part of a window ("WxH+X+Y" in window coordinates) as a PNG.
capture() {
    import -window "$1" -crop "$2" +repage "$3"
}

# True when two images have the same size and the same pixels.
same_image() {
    [[ $(compare -metric AE "$1" "$2" null: 2>&1) == 0 ]]
}

# Compares a part of a window with reference/<name>.png, waiting up to 3 s
# for a repaint. Prints the name of the reference it matches ("" if none).
# With KELVARO_E2E_RECORD=1 the capture becomes the reference.
match_reference() {
    local window=$1 geometry=$2 expected=$3 shot=$WORK/shot.png i reference
    if [[ ${KELVARO_E2E_RECORD:-} == 1 ]]; then
        sync_window
        sleep 0.2
        capture "$window" "$geometry" "$REFERENCES/$expected.png"
        echo "$expected"
        return
    fi
    for ((i = 0; i < 30; ++i)); do
        capture "$window" "$geometry" "$shot"
        if same_image "$shot" "$REFERENCES/$expected.png"; then
            echo "$expected"
            return
        fi
        sleep 0.1
    done
    for reference in "$REFERENCES"/*.png; do
        if same_image "$shot" "$reference"; then
            basename "$reference" .png
            return
        fi
    done
    cp "$shot" "${TMPDIR:-/tmp}/kelvaro-e2e-unmatched-$expected.png"
    echo "(an unknown picture, kept as ${TMPDIR:-/tmp}/kelvaro-e2e-unmatched-$expected.png)"
}

# True when the field shows no text: the inside of its box is one colour.
# For a window that has not had the focus yet (no blinking text cursor), as
# clicking into it would give it the focus.
looks_empty() {
    local x y w h
    read -r x y w h <<<"${CONTROL[$1]}"
    capture "$WINDOW" "$((w - 6))x$((h - 6))+$((x + 3))+$((y + 3))" "$WORK/field.png"
    [[ $(convert "$WORK/field.png" -format %k info:) == 1 ]]
}

# Checks the status label against the reference picture of `text`
# ("LabelPTok", "ok" or "PT-Typ falsch").
expect_status() {
    local step=$1 text=$2 seen
    seen=$(match_reference "$WINDOW" "$STATUS_STRIP" "status-${text// /-}")
    [[ $seen == "status-${text// /-}" ]] || fail "$step: the status label is not \"$text\" but $seen"
}

# Checks the five fields and the status label after a step:
#   expect_row <step> <PTtyp> <T> <R> <Rout> <Tout> <status>
expect_row() {
    local step=$1 i actual
    local fields=(LabeledEditPTtyp LabeledEditT LabeledEditR LabeledEditRout LabeledEditTout)
    local expected=("$2" "$3" "$4" "$5" "$6")
    for i in "${!fields[@]}"; do
        actual=$(read_field "${fields[$i]}")
        [[ $actual == "${expected[$i]}" ]] ||
            fail "$step: ${fields[$i]} holds \"$actual\", expected \"${expected[$i]}\""
    done
    expect_status "$step" "$7"
}

# Waits for the program to end; checks its exit status and that it wrote
# nothing to standard error but known platform warnings.
expect_exit() {
    local how=$1 expected=$2 code line i
    for ((i = 0; i < PATIENCE * 20; ++i)); do
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$PID" 2>/dev/null; then
        fail "$how: the program still runs $PATIENCE s later"
        kill "$PID"
    fi
    wait "$PID"
    code=$?
    PID=
    [[ $code == "$expected" ]] || fail "$how: exit status $code, expected $expected"
    while IFS= read -r line; do
        local known=0 pattern
        for pattern in "${KNOWN_WARNINGS[@]}"; do
            [[ $line =~ $pattern ]] && known=1
        done
        ((known)) || fail "$how: standard error: $line"
    done <"$WORK/stderr"
}

start_window_manager
