#!/usr/bin/env bash
# The README's kelvaro-cli examples are the program's real output: every
# indented "$ kelvaro-cli ..." line is run (in the C locale) and its output
# must match the indented lines below it, character for character.
# Usage: readme_test.sh <README.md> <kelvaro-cli>
set -uo pipefail
readme=$1 cli=$2
failures=0 examples=0

check() {
    local args=$1 shown=$2 printed
    read -ra words <<<"$args"
    printed=$(LC_ALL=C "$cli" "${words[@]}" 2>&1)
    examples=$((examples + 1))
    if [[ $printed != "$shown" ]]; then
        echo "FAIL README: kelvaro-cli $args"
        diff <(echo "$shown") <(echo "$printed") | sed -n 's/^[<>]/  &/p'
        echo "  (< in the README, > printed by kelvaro-cli)"
        failures=$((failures + 1))
    fi
}

args="" shown="" in_example=0
while IFS= read -r line || [[ -n $line ]]; do
    if [[ $line =~ ^\ {4}\$\ kelvaro-cli\ (.*)$ ]]; then
        ((in_example)) && check "$args" "$shown"
        args=${BASH_REMATCH[1]} shown="" in_example=1
    elif ((in_example)) && [[ $line == "    "* ]]; then
        shown+=${shown:+$'\n'}${line:4}
    elif ((in_example)); then
        check "$args" "$shown"
        in_example=0
    fi
done <"$readme"
((in_example)) && check "$args" "$shown"

((examples > 0)) || { echo "FAIL: no kelvaro-cli example in $readme"; exit 1; }
((failures == 0)) && echo "the README's $examples kelvaro-cli examples print what it shows"
((failures == 0))
