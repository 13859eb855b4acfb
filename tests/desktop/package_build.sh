#!/usr/bin/env bash
# Makes the Debian package as a user does, with cpack from the build tree,
# into <out dir>/kelvaro_*.deb, also reachable as <out dir>/kelvaro.deb for
# the tests that take it from here. Checks the fields that the build fills
# in: the library dependencies come from dpkg-shlibdeps, with versions, the
# version is the project's, and only the programs' package recommends fonts.
# Usage: package_build.sh <build dir> <cpack> <out dir> <version>
set -euo pipefail
build=$(realpath "$1") cpack=$2 out=$3 version=$4

for tool in "$cpack" dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (scripts/setup installs it)"; exit 77; }
done
rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" ||
    { cat "$out/cpack.log"; exit 1; }
package=$(echo "$out"/kelvaro_*.deb)
[[ -f $package ]] || { echo "cpack made no kelvaro_*.deb"; exit 1; }
ln -s "$(basename "$package")" "$out/kelvaro.deb"
# The library's packages, made by the same run where the build has the
# library, as <out dir>/<package>.deb too.
for library in libkelvaro1 libkelvaro-dev python3-kelvaro; do
    for made in "$out/${library}"_*.deb; do
        [[ -f $made ]] && ln -s "$(basename "$made")" "$out/$library.deb"
    done
done

field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Version) == "$version" ]] || { echo "Version: $(field Version), not $version"; exit 1; }
depends=$(field Depends)
echo "Depends: $depends"
# A library may carry Debian's suffix of the 64-bit time_t transition
# (libqt6core6t64 from Debian 13 on).
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ $depends =~ (^|, )$library(t64)?\ \(\>=\  ]] || { echo "no versioned $library"; exit 1; }
done
# The fonts the window and the report ask for are the programs' package's
# recommendations alone; the library's packages use no font.
for library in libkelvaro1 libkelvaro-dev python3-kelvaro; do
    [[ -f $out/$library.deb ]] || continue
    recommends=$(dpkg-deb -f "$out/$library.deb" Recommends)
    [[ -z $recommends ]] || { echo "$library recommends $recommends, which it does not use"; exit 1; }
done
contents=$(dpkg-deb -c "$package")
grep -q " ./usr/libexec/kelvaro/kelvaro-report$" <<<"$contents" ||
    { echo "no usr/libexec/kelvaro/kelvaro-report in the package"; exit 1; }
echo "made $package"
