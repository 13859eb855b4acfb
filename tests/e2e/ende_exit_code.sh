#!/usr/bin/env bash
# The real kelvaro on a virtual X display: its window appears with the title
# "Kelvaro", the first activation selects Pt1000 and the type field holds the
# focus; a click on "Ende" ends the process with exit code 0.
# Usage: ende_exit_code.sh <path to kelvaro>
set -euo pipefail
binary=$1
exec xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" bash -c '
    set -uo pipefail
    "$1" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Kelvaro$" | head -n 1)
    if [[ -z $window ]]; then echo "no window"; kill $pid; exit 1; fi
    xdotool windowfocus --sync "$window"
    sleep 0.3
    # The type field (client 24,24 89x21) has the focus with 1000 selected:
    # typing 500 replaces it; the process must stay alive.
    xdotool type --window "$window" --delay 20 500
    sleep 0.2
    kill -0 $pid || { echo "program ended while typing"; exit 1; }
    # ButtonEnde: client (24,136), 273 x 17.
    xdotool mousemove --window "$window" 160 144 click 1
    for _ in $(seq 100); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null; then echo "still running after Ende"; kill $pid; exit 1; fi
    wait $pid
    code=$?
    echo "exit code $code"
    [[ $code -eq 0 ]]
' ende "$(realpath "$binary")"
