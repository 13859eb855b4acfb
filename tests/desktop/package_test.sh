#!/usr/bin/env bash
# The Debian package as a user meets it: installs the package that
# package_build.sh made with dpkg -i, runs the installed kelvaro-cli, starts
# the installed /usr/bin/kelvaro on a virtual X display until its window
# shows, ends it through "Ende" (exit code 0) and removes the package again.
# Whatever happens, the package is removed and the program ended before the
# script exits.
#
# Needs root or passwordless sudo (it installs into the system) and skips
# with exit code 77 without them, or when a kelvaro package or program is
# already installed: this test never touches a user's own installation.
# Usage: package_test.sh <package file>
set -euo pipefail
package=$1
started=$SECONDS

# shellcheck source=tests/desktop/as_root.sh
. "$(dirname "$0")/as_root.sh"
[[ -f $package ]] || skip "no package $package (package_build makes it)"
for tool in dpkg xvfb-run xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done
if dpkg-query -W -f='${Status}' kelvaro 2>/dev/null | grep -q "ok installed"; then
    skip "a kelvaro package is installed already; remove it first (dpkg -r kelvaro)"
fi
[[ ! -e /usr/bin/kelvaro ]] || skip "/usr/bin/kelvaro exists and belongs to no package"

installed=0
cleanup() {
    local code=$?
    if ((installed)); then
        "${sudo_cmd[@]}" dpkg -r kelvaro >/dev/null || code=1
    fi
    exit "$code"
}
trap cleanup EXIT

installed=1
"${sudo_cmd[@]}" dpkg -i "$package"
[[ -x /usr/bin/kelvaro ]] || { echo "the package installed no /usr/bin/kelvaro"; exit 1; }
/usr/bin/kelvaro-cli t2r 25 || { echo "the installed kelvaro-cli failed"; exit 1; }
completion=/usr/share/bash-completion/completions/kelvaro-cli
bash -c "source $completion && complete -p kelvaro-cli" || { echo "no completion in $completion"; exit 1; }

# On the virtual display no window manager adds a frame: the window's
# geometry is its client area, where ButtonEnde stands at (24,136), 273 x 17.
xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" bash -c '
    set -uo pipefail
    /usr/bin/kelvaro &
    pid=$!
    trap "kill $pid 2>/dev/null" EXIT
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Kelvaro$" | head -n 1)
    [[ -n $window ]] || { echo "no Kelvaro window within 20 s"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
    ((WIDTH >= 297 && HEIGHT >= 153)) || { echo "window too small for Ende"; exit 1; }
    xdotool mousemove --sync $((X + 24 + 273 / 2)) $((Y + 136 + 17 / 2)) click 1
    for _ in $(seq 100); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && { echo "still running 10 s after Ende"; exit 1; }
    wait $pid
    code=$?
    echo "kelvaro ended with exit code $code"
    [[ $code -eq 0 ]]
'

"${sudo_cmd[@]}" dpkg -r kelvaro
installed=0
[[ ! -e /usr/bin/kelvaro ]] || { echo "/usr/bin/kelvaro is still there after dpkg -r"; exit 1; }
echo "package installed, started, ended and removed in $((SECONDS - started)) s"
