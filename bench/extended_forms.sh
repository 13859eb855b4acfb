#!/usr/bin/env bash
# The software extended form beside the x87 form, on x86: two builds of
# kelvaro-cli, one configured with -DKELVARO_SOFT_EXTENDED=ON.
# - Times the 1,050,001-row table (-200 to 850 °C in steps of 0.001 °C, CSV)
#   and the same with --window, and prints rows per second for each form.
# - Compares the forms' output: the tables above, and for each sensor type
#   every window resistance in steps of 0.01 Ω with its temperature as the
#   window shows it.
# Usage: extended_forms.sh <x87 kelvaro-cli> <software kelvaro-cli> [runs]
set -euo pipefail

x87=$1
soft=$2
runs=${3:-3}
rows=1050001
export LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/best_time.sh"

rate() { awk -v rows="$rows" -v ns="$1" 'BEGIN { printf "%.2f M rows/s", rows / ns * 1000 }'; }

table=(table --from -200 --to 850 --step 0.001 --csv)
for form in x87 soft; do
    cli=${!form}
    plain=$(best_time "$cli" "${table[@]}")
    window=$(best_time "$cli" "${table[@]}" --window)
    printf '%-5s table %s, --window %s\n' "$form" "$(rate "$plain")" "$(rate "$window")"
done

same=0
differ=0
compare() {
    "$x87" "$@" >"$scratch/x87"
    "$soft" "$@" >"$scratch/soft"
    if cmp -s "$scratch/x87" "$scratch/soft"; then
        same=$((same + 1))
    else
        differ=$((differ + 1))
        echo "differs: kelvaro-cli $*"
        diff "$scratch/x87" "$scratch/soft" | head -5
    fi
}
compare "${table[@]}"
compare "${table[@]}" --window
for type in 100 500 1000; do
    case $type in
    100) from=18.5 to=390.5 ;;
    500) from=92.5 to=1952.5 ;;
    1000) from=185 to=3905 ;;
    esac
    compare table --ohms --window --type "$type" --from "$from" --to "$to" --step 0.01 --csv
done
echo "outputs compared: $same identical, $differ different"
test "$differ" -eq 0
