#!/usr/bin/env bash
# The Debian package with the page: the release build packaged once more with
# KELVARO_WEB_SITE naming the built site. The package must carry every file
# of the site under /usr/share/kelvaro/web, unchanged, and stay clean for
# lintian. The release build's cache is set back as it was, whatever happens.
# Usage: web/tests/package.sh <release build dir> <site dir>
set -euo pipefail
build=$(realpath "$1") site=$(realpath "$2")
source=$(realpath "$(dirname "$0")/../..")
out=$build/package-web

was=$(sed -n 's/^KELVARO_WEB_SITE:PATH=//p' "$build/CMakeCache.txt")
restore() { cmake -B "$build" -S "$source" -DKELVARO_WEB_SITE="$was" >/dev/null; }
trap restore EXIT
cmake -B "$build" -S "$source" -DKELVARO_WEB_SITE="$site" >/dev/null
cmake --build "$build" -j2 >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
"$source/tests/desktop/package_build.sh" "$build" cpack "$out" "$version" >/dev/null

package=$out/kelvaro.deb
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"; restore' EXIT
dpkg-deb -x "$package" "$unpacked"
web=$unpacked/usr/share/kelvaro/web
fail=0
for file in "$site"/*; do
    name=$(basename "$file")
    cmp -s "$file" "$web/$name" || { echo "the package's web/$name differs from the site's or is missing"; fail=1; }
done
for file in "$web"/*; do
    [[ -e $site/$(basename "$file") ]] || { echo "the package's web/$(basename "$file") is no file of the site"; fail=1; }
done
"$source/tests/desktop/validate.sh" lintian --fail-on error,warning "$package" || fail=1
((fail == 0)) && echo "the package carries the page in /usr/share/kelvaro/web ($(ls "$web" | wc -l) files), lintian clean"
exit $fail
