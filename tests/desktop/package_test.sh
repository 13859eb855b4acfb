#!/usr/bin/env bash
# The Debian package as a user meets it: builds it with cpack, installs it
# with dpkg -i, starts the installed /usr/bin/kelvaro on a virtual X display
# until its window shows, ends it through "Ende" (exit code 0) and removes
# the package again. Whatever happens, the package is removed and the
# program ended before the script exits.
#
# Needs root or passwordless sudo (it installs into the system) and skips
# with exit code 77 without them, or when a kelvaro package or program is
# already installed: this test never touches a user's own installation.
# Usage: package_test.sh <build dir> [cpack]
set -euo pipefail
build=$(realpath "$1")
cpack=${2:-cpack}
started=$SECONDS

skip() { echo "SKIPPED: $*"; exit 77; }

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo -n true 2>/dev/null || skip "installing a package needs root or passwordless sudo"
    sudo_cmd=(sudo -n)
fi
for tool in "$cpack" dpkg dpkg-deb dpkg-shlibdeps xvfb-run xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup installs it)"
done
if dpkg-query -W -f='${Status}' kelvaro 2>/dev/null | grep -q "ok installed"; then
    skip "a kelvaro package is installed already; remove it first (dpkg -r kelvaro)"
fi
[[ ! -e /usr/bin/kelvaro ]] || skip "/usr/bin/kelvaro exists and belongs to no package"

work=$(mktemp -d)
installed=0
cleanup() {
    local code=$?
    if ((installed)); then
        "${sudo_cmd[@]}" dpkg -r kelvaro >/dev/null || code=1
    fi
    rm -rf "$work"
    exit "$code"
}
trap cleanup EXIT

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" ||
    { cat "$work/cpack.log"; exit 1; }
package=$(echo "$work"/kelvaro_*.deb)
[[ -f $package ]] || { echo "cpack made no kelvaro_*.deb"; exit 1; }

# The library dependencies come from dpkg-shlibdeps, with versions.
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6; do
    [[ $depends =~ (^|, )$library\ \(\>=\  ]] || { echo "no versioned $library"; exit 1; }
done

installed=1
"${sudo_cmd[@]}" dpkg -i "$package"
[[ -x /usr/bin/kelvaro ]] || { echo "the package installed no /usr/bin/kelvaro"; exit 1; }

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
echo "package built, installed, started, ended and removed in $((SECONDS - started)) s"
