#!/usr/bin/env bash
# The library's Debian packages as a developer meets them: installs
# libkelvaro1, libkelvaro-dev and python3-kelvaro (those that package_build.sh
# made) with dpkg -i, builds and runs the examples against the system's
# installation as examples_test.sh does (C through the system's pkg-config,
# C++ through find_package without a prefix, Python through /usr/bin/python3)
# and compares their output with kelvaro-cli's, then removes the packages
# again and checks that they left nothing behind. Whatever happens, the
# packages are removed before the script exits.
#
# Needs root or passwordless sudo (it installs into the system) and skips
# with exit code 77 without them, or when a package of Kelvaro or its
# library's files are installed already: this test never touches a user's
# own installation. What the packages depend on must be installed (scripts/setup
# does); a missing dependency fails the test before anything is installed.
# Usage: package_library_test.sh <package dir> <source dir> <kelvaro-cli> <package>...
set -euo pipefail
dir=$1 source=$2 cli=$3
shift 3
packages=("$@")
started=$SECONDS

# shellcheck source=tests/desktop/as_root.sh
. "$(dirname "$0")/as_root.sh"
files=()
for package in "${packages[@]}"; do
    [[ -f $dir/$package.deb ]] || skip "no package $dir/$package.deb (package_build makes it)"
    files+=("$dir/$package.deb")
done
command -v dpkg >/dev/null || skip "dpkg is missing"
for package in kelvaro libkelvaro1 libkelvaro-dev python3-kelvaro; do
    if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) =~ ^(installed|unpacked|half-.*|triggers-.*|config-files)$ ]]; then
        skip "the package $package is installed already; remove it first (dpkg --purge $package)"
    fi
done
leftovers() {
    compgen -G '/usr/lib/libkelvaro.so*' || true
    compgen -G '/usr/lib/*/libkelvaro.so*' || true
    compgen -G '/usr/lib/*/pkgconfig/kelvaro.pc' || true
    compgen -G '/usr/lib/*/cmake/Kelvaro' || true
    compgen -G /usr/include/kelvaro || true
    compgen -G /usr/lib/python3/dist-packages/kelvaro || true
}
found=$(leftovers)
[[ -z $found ]] || skip "the library's files are installed and belong to no package: $found"

# Every dependency the packages name, other than each other, is installed
# in a version that satisfies it.
missing=()
native=$(dpkg --print-architecture)
for file in "${files[@]}"; do
    depends=$(dpkg-deb -f "$file" Depends)
    [[ -n $depends ]] || continue
    IFS=',' read -r -a relations <<<"$depends"
    for relation in "${relations[@]}"; do
        relation=${relation#"${relation%%[! ]*}"}
        relation=${relation%"${relation##*[! ]}"}
        name=${relation%% *}
        [[ " ${packages[*]} " != *" $name "* ]] || continue
        # The machine's own architecture's package (or one of all), where
        # other architectures' are installed beside it.
        version=$(dpkg-query -W -f='${Architecture} ${db:Status-Status} ${Version}\n' "$name" 2>/dev/null |
            awk -v native="$native" '$1 == native || $1 == "all" { print $2, $3; exit }' || true)
        if [[ $version != "installed "* ]]; then
            missing+=("$relation (not installed)")
            continue
        fi
        version=${version#installed }
        if [[ $relation =~ \((<<|<=|=|>=|>>)\ ([^\)]+)\) ]]; then
            operator=${BASH_REMATCH[1]}
            case $operator in
            '<<') operator=lt ;; '<=') operator=le ;; '=') operator=eq ;;
            '>=') operator=ge ;; '>>') operator=gt ;;
            esac
            dpkg --compare-versions "$version" "$operator" "${BASH_REMATCH[2]}" ||
                missing+=("$relation (installed: $version)")
        fi
    done
done
if ((${#missing[@]} > 0)); then
    echo "FAIL: the packages depend on what is not installed (scripts/setup installs it):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

installed=0
cleanup() {
    local code=$?
    trap - EXIT INT TERM
    if ((installed)); then
        "${sudo_cmd[@]}" dpkg --purge "${packages[@]}" >/dev/null || code=1
    fi
    exit "$code"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

installed=1
"${sudo_cmd[@]}" dpkg -i "${files[@]}"

options=(--cxx)
[[ " ${packages[*]} " != *" python3-kelvaro "* ]] || options+=(--python /usr/bin/python3)
bash "$(dirname "$0")/../lib/examples_test.sh" "${options[@]}" "$source" "$cli"

"${sudo_cmd[@]}" dpkg --purge "${packages[@]}"
installed=0
found=$(leftovers)
[[ -z $found ]] || { echo "FAIL: left behind after dpkg --purge: $found"; exit 1; }
echo "packages installed, examples built and run, packages removed in $((SECONDS - started)) s"
