#!/usr/bin/env bash
# libkelvaro's ABI against its baseline (lib/abi): any change to a function,
# a type or a symbol version fails. A deliberate change (a new function in a
# new version node) writes the baseline anew: cmake --build <dir> --target
# abi_baseline.
# Usage: abi_test.sh ABIDIFF BASELINE LIBRARY HEADERS_DIR
set -uo pipefail
abidiff=$1 baseline=$2 library=$3 headers=$4
report=$("$abidiff" --drop-private-types --exported-interfaces-only --headers-dir2 "$headers" \
    "$baseline" "$library")
status=$?
if ((status != 0)); then
    echo "libkelvaro's ABI differs from its baseline $baseline (abidiff status $status):"
    echo "$report"
    exit 1
fi
