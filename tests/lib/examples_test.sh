#!/usr/bin/env bash
# The examples built and run as a user would against libkelvaro: C through
# pkg-config, C++ through find_package, the Python module. Each writes what
# kelvaro-cli writes for the same values, byte for byte.
#
# Usage: examples_test.sh [OPTIONS] SOURCE_DIR KELVARO_CLI
#   --install BUILD_DIR  install the library's components from BUILD_DIR into
#                        a fresh prefix and build against that; without it,
#                        against the system's installation (the Debian
#                        packages): the system's pkg-config, find_package
#                        without a prefix, the module that /usr/bin/python3
#                        imports, nothing of this build on any search path
#   --python PYTHON      the Python example too, run by PYTHON
#   --cxx                the C++ example too
#   --cc CC              the C example's compiler (default: make's)
#   --emulator WORD      the C example runs under these words (qemu-user and
#                        its options, one word an option); KELVARO_CLI then
#                        is a program that runs kelvaro-cli under them too
set -euo pipefail

build='' python='' cxx=0 cc=() emulator=()
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --install) build=$2 && shift 2 ;;
    --python) python=$2 && shift 2 ;;
    --cxx) cxx=1 && shift ;;
    --cc) cc=("CC=$2") && shift 2 ;;
    --emulator) emulator+=("$2") && shift 2 ;;
    *) echo "examples_test.sh: unknown option $1" >&2 && exit 2 ;;
    esac
done
[[ $# -eq 2 ]] || { echo "usage: examples_test.sh [OPTIONS] SOURCE_DIR KELVARO_CLI" >&2 && exit 2; }
source=$1 cli=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -n $build ]]; then
    prefix=$work/prefix
    components=(library development)
    [[ -z $python ]] || components+=(python)
    for component in "${components[@]}"; do
        cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
    done
    libdir=$(dirname "$(find "$prefix" -name 'libkelvaro.so.1' | head -n 1)")
    export LD_LIBRARY_PATH=$libdir
    # Only the prefix's kelvaro.pc: it requires no other package, and a
    # cross build must not see the host's.
    export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
    unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
    export PYTHONPATH=$prefix/lib/python3/dist-packages
    cmake_prefix=(-DCMAKE_PREFIX_PATH="$prefix")
else
    # Nothing but the system's installation.
    unset LD_LIBRARY_PATH PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR PYTHONPATH \
        CMAKE_PREFIX_PATH
    cmake_prefix=()
    where=$(pkg-config --variable=libdir kelvaro) || { echo "FAIL: pkg-config finds no kelvaro" >&2 && exit 1; }
    [[ $where == /usr/lib* ]] || { echo "FAIL: pkg-config's kelvaro is in $where, not /usr/lib" >&2 && exit 1; }
fi

fail=0
same() { # name expected actual
    if [[ $2 != "$3" ]]; then
        echo "FAIL: $1 differs from kelvaro-cli:" >&2
        diff <(echo "$2") <(echo "$3") >&2 || true
        fail=1
    fi
}

make -s -C "$work" -f "$source/examples/c/Makefile" VPATH="$source/examples/c" "${cc[@]}" convert
if [[ -z $build ]]; then
    # The program finds the system's library, by its SONAME.
    found=$(ldd "$work/convert" | awk '$1 == "libkelvaro.so.1" { print $3 }')
    [[ $found =~ ^(/usr)?/lib/ ]] || { echo "FAIL: convert loads libkelvaro.so.1 from '$found'" >&2 && exit 1; }
fi
if ((cxx)); then
    cmake -S "$source/examples/cpp" -B "$work/cpp" "${cmake_prefix[@]}" >/dev/null
    if [[ -z $build ]]; then
        found=$(sed -n 's/^Kelvaro_DIR:PATH=//p' "$work/cpp/CMakeCache.txt")
        [[ $found =~ ^(/usr)?/lib/ ]] || { echo "FAIL: find_package(Kelvaro) found '$found'" >&2 && exit 1; }
    fi
    cmake --build "$work/cpp" >/dev/null
fi
if [[ -n $python ]]; then
    found=$("$python" -c 'import kelvaro, numpy; print(kelvaro.__file__)') ||
        { echo "FAIL: $python cannot import kelvaro and numpy" >&2 && exit 1; }
    expected=${PYTHONPATH:-/usr/lib/python3/dist-packages}/kelvaro/__init__.py
    [[ $found == "$expected" ]] || { echo "FAIL: $python imports $found, not $expected" >&2 && exit 1; }
fi

temperatures=(-200 -38.83 0 20 25.1 419.527 849.999 1e2)
resistances=(18.52 60.26 100 107.794 138.5055 390.48)
for digits in 0 2 6 18; do
    for direction in t2r r2t; do
        values=("${temperatures[@]}")
        [[ $direction == t2r ]] || values=("${resistances[@]}")
        expected=$("$cli" "$direction" --csv --digits "$digits" -- "${values[@]}")
        same "C $direction --digits $digits" "$expected" \
            "$("${emulator[@]}" "$work/convert" "$direction" "$digits" "${values[@]}")"
        if [[ -n $python ]]; then
            same "Python $direction --digits $digits" "$expected" \
                "$("$python" "$source/examples/python/convert.py" "$direction" "$digits" "${values[@]}")"
        fi
    done
done

# An argument that is no number is reported and not converted (as 0 or as
# its leading digits); the program fails.
if out=$("${emulator[@]}" "$work/convert" t2r 2 abc 25x "" 25 2>"$work/errors"); then
    echo "FAIL: convert took arguments that are no numbers" >&2
    fail=1
fi
same "C t2r of arguments that are no numbers" $'T_C,R_ohm\n25,109.73' "$out"
[[ $(wc -l <"$work/errors") -eq 3 ]] || { echo "FAIL: convert reported $(cat "$work/errors")" >&2 && fail=1; }

if ((cxx)); then
    points=$'-100 60.2558\n0 100.0003\n100 138.5052\n200 175.8571\n300 212.0513'
    same "C++ fit" "$("$cli" fit <<<"$points")" "$("$work/cpp/fit" <<<"$points")"
fi
exit $fail
