#!/usr/bin/env bash
# Times `kelvaro-cli table` for -200 to 850 °C in steps of 0.001 °C
# (1,050,001 rows, CSV) written to /dev/null, against a plain loop that
# evaluates the equation in double precision and prints with printf("%.2f"),
# in the same run. Prints rows per second for both and their ratio; the
# table must not be more than 1.5 times slower than the loop.
# Usage: cli_table.sh <kelvaro-cli> <cli_printf_loop> [runs]
set -euo pipefail

cli=$1
loop=$2
runs=${3:-7}
rows=1050001
export LC_ALL=C

# The best of `runs` wall-clock times, in nanoseconds.
best_time() {
    local best=0 start end elapsed
    for ((i = 0; i < runs; ++i)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        elapsed=$((end - start))
        if ((best == 0 || elapsed < best)); then
            best=$elapsed
        fi
    done
    echo "$best"
}

lines=$("$cli" table --from -200 --to 850 --step 0.001 --csv | wc -l)
if ((lines != rows + 1)); then
    echo "kelvaro-cli wrote $lines lines, expected $((rows + 1))" >&2
    exit 1
fi

table_ns=$(best_time "$cli" table --from -200 --to 850 --step 0.001 --csv)
loop_ns=$(best_time "$loop")

awk -v rows="$rows" -v t="$table_ns" -v l="$loop_ns" 'BEGIN {
    printf "kelvaro-cli table: %8.1f ms  %12.0f rows/s\n", t / 1e6, rows / (t / 1e9)
    printf "printf loop:       %8.1f ms  %12.0f rows/s\n", l / 1e6, rows / (l / 1e9)
    ratio = t / l
    printf "time ratio table / loop: %.2f (limit 1.50)\n", ratio
    exit ratio <= 1.5 ? 0 : 1
}'
