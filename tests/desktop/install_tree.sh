#!/usr/bin/env bash
# Installs the build into a staging tree, as cmake --install does for a
# user, and checks what a desktop needs to find Kelvaro there: the program,
# the launcher that starts it, the icon the launcher names (32 x 32 and
# 256 x 256 PNG in the hicolor theme) and the AppStream description; and
# that kelvaro-cli makes its report with the report program installed.
# Usage: install_tree.sh <build dir> <staging dir> <application id>
set -euo pipefail
build=$1 stage=$2 id=$3
rm -rf "$stage"
cmake --install "$build" --prefix "$stage/usr" >/dev/null

fail() { echo "install tree: $*" >&2; exit 1; }
share=$stage/usr/share
desktop=$share/applications/$id.desktop

[[ -x $stage/usr/bin/kelvaro ]] || fail "no bin/kelvaro"
[[ -f $desktop ]] || fail "no launcher $id.desktop"
[[ -f $share/metainfo/$id.metainfo.xml ]] || fail "no metainfo/$id.metainfo.xml"

key() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(key Name) == Kelvaro ]] || fail "launcher name is '$(key Name)'"
[[ $(key Exec) == kelvaro ]] || fail "launcher starts '$(key Exec)'"
[[ $(key Icon) == "$id" ]] || fail "launcher names the icon '$(key Icon)'"
[[ $(key Categories) == "Science;Engineering;" ]] || fail "categories '$(key Categories)'"

# Width and height stand big-endian at bytes 16 to 23 of a PNG file.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for size in 32 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [[ -f $icon ]] || fail "no ${size}x${size} icon"
    [[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$icon is no PNG"
    [[ $(png_size "$icon") == "${size}x${size}" ]] || fail "$icon is $(png_size "$icon")"
done

# kelvaro-cli finds its report program beside it, as installed. A cross
# build's programs are not this machine's (KELVARO_CROSS_BUILD is set there).
if [[ -z ${KELVARO_CROSS_BUILD:-} ]]; then
    report=$stage/report.svg
    printf '%s\n' "0 100.0000" "100 138.5055" "200 175.8560" |
        "$stage/usr/bin/kelvaro-cli" fit --report "$report" >/dev/null ||
        fail "the installed kelvaro-cli wrote no report"
    grep -q "Deviation from IEC 60751" "$report" || fail "$report is no report"
    rm "$report"
fi

# No libraries, headers or test programs go with it but libkelvaro's own:
# the library, its header, its CMake and pkg-config files and the Python
# module.
stray=$(find "$stage" -type f \( -path "*/usr/include/*" -o -path "*/usr/lib/*" -o \
    \( -path "*/usr/bin/*" ! -name "kelvaro*" \) \) \
    ! -path "*/usr/include/kelvaro/kelvaro.h" ! -path "*/usr/lib/*libkelvaro.so*" \
    ! -path "*/usr/lib/*cmake/Kelvaro/*" ! -path "*/usr/lib/*pkgconfig/kelvaro.pc" \
    ! -path "*/usr/lib/python3/dist-packages/kelvaro/*")
[[ -z $stray ]] || fail "installs more than the program and its library: $stray"
echo "install tree: $stage holds the program, launcher, icons and metainfo"
