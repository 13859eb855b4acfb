#!/usr/bin/env bash
# The examples built and run as a user would against libkelvaro installed
# into a fresh prefix: C through pkg-config, C++ through find_package, the
# Python module from the prefix's dist-packages. Each writes what
# kelvaro-cli writes for the same values, byte for byte.
# Usage: examples_test.sh BUILD_DIR SOURCE_DIR KELVARO_CLI PYTHON
set -euo pipefail
build=$1 source=$2 cli=$3 python=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
for component in library development python; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done
libdir=$(dirname "$(find "$prefix" -name 'libkelvaro.so.1' | head -n 1)")
export LD_LIBRARY_PATH=$libdir
export PKG_CONFIG_PATH=$libdir/pkgconfig

fail=0
same() { # name expected actual
    if [[ $2 != "$3" ]]; then
        echo "FAIL: $1 differs from kelvaro-cli:" >&2
        diff <(echo "$2") <(echo "$3") >&2 || true
        fail=1
    fi
}

make -s -C "$work" -f "$source/examples/c/Makefile" VPATH="$source/examples/c" convert
cmake -S "$source/examples/cpp" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cpp" >/dev/null

temperatures=(-200 -38.83 0 20 25.1 419.527 849.999 1e2)
resistances=(18.52 60.26 100 107.794 138.5055 390.48)
for digits in 0 2 6 18; do
    for direction in t2r r2t; do
        values=("${temperatures[@]}")
        [[ $direction == t2r ]] || values=("${resistances[@]}")
        expected=$("$cli" "$direction" --csv --digits "$digits" -- "${values[@]}")
        same "C $direction --digits $digits" "$expected" \
            "$("$work/convert" "$direction" "$digits" "${values[@]}")"
        same "Python $direction --digits $digits" "$expected" \
            "$(PYTHONPATH=$prefix/lib/python3/dist-packages "$python" \
                "$source/examples/python/convert.py" "$direction" "$digits" "${values[@]}")"
    done
done

points=$'-100 60.2558\n0 100.0003\n100 138.5052\n200 175.8571\n300 212.0513'
same "C++ fit" "$("$cli" fit <<<"$points")" "$("$work/cpp/fit" <<<"$points")"
exit $fail
