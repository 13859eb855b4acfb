#!/usr/bin/env bash
# Times `kelvaro-cli table` for -200 to 850 °C in steps of 0.001 °C
# (1,050,001 rows, CSV) written to /dev/null, against a plain loop that
# evaluates the equation in double precision and prints with printf("%.2f"),
# in the same run, and the same table with --window (the window's texts).
# Prints rows per second for each and the ratio to the loop; the table must
# write at least 10 million rows per second and not be more than 1.5 times
# slower than the loop.
# Usage: cli_table.sh <kelvaro-cli> <cli_printf_loop> [runs]
set -euo pipefail

cli=$1
loop=$2
runs=${3:-7}
rows=1050001
export LC_ALL=C

. "$(dirname "$0")/best_time.sh"

lines=$("$cli" table --from -200 --to 850 --step 0.001 --csv | wc -l)
if ((lines != rows + 1)); then
    echo "kelvaro-cli wrote $lines lines, expected $((rows + 1))" >&2
    exit 1
fi

table_ns=$(best_time "$cli" table --from -200 --to 850 --step 0.001 --csv)
window_ns=$(best_time "$cli" table --from -200 --to 850 --step 0.001 --csv --window)
loop_ns=$(best_time "$loop")

awk -v rows="$rows" -v t="$table_ns" -v w="$window_ns" -v l="$loop_ns" 'BEGIN {
    printf "kelvaro-cli table:          %8.1f ms  %12.0f rows/s\n", t / 1e6, rows / (t / 1e9)
    printf "kelvaro-cli table --window: %8.1f ms  %12.0f rows/s\n", w / 1e6, rows / (w / 1e9)
    printf "printf loop:                %8.1f ms  %12.0f rows/s\n", l / 1e6, rows / (l / 1e9)
    ratio = t / l
    printf "time ratio table / loop: %.2f (limit 1.50), --window / loop: %.2f\n", ratio, w / l
    exit ratio <= 1.5 && rows / (t / 1e9) >= 1e7 ? 0 : 1
}'
