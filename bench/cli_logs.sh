#!/usr/bin/env bash
# Converts a column of a data logger's file, as engineers run kelvaro-cli
# over gigabytes: makes a logger file of SIZE_MB megabytes (tab-separated
# time, temperature in °C with 3 decimals, resistance of a Pt100 in ohms
# with 4 decimals), then times in one run
#   cat                                  (reading the file alone),
#   kelvaro-cli t2r --column 2 and r2t --column 3,
#   mawk computing the same equation for t2r (printf "%.2f"),
# each the best of RUNS, and prints MB/s, the ratio to cat and to mawk, and
# the peak memory of kelvaro-cli. With a second kelvaro-cli (an older
# build), prints its MB/s and peak memory too and checks that both outputs
# are identical. kelvaro-cli converts on two threads: CPU_TIME=1 shows the
# work done, wall-clock time how soon it is done.
# Usage: cli_logs.sh <kelvaro-cli> [older kelvaro-cli]
#   SIZE_MB=1024 RUNS=3 TMPDIR=/tmp
set -euo pipefail

cli=$1
older=${2:-}
size_mb=${SIZE_MB:-256}
runs=${RUNS:-3}
export LC_ALL=C
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
log=$dir/logger.tsv

# About 40 bytes a line: the time, a temperature and its resistance.
lines=$((size_mb * 1024 * 1024 / 40))
mawk -v n="$lines" 'BEGIN {
    srand(1)
    for (i = 0; i < n; ++i) {
        t = -200 + 1050 * rand()
        r = 100 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t + (t < 0 ? -4.183e-12 * (t - 100) * t * t * t : 0))
        printf "2024-05-01T%02d:%02d:%02d\t%.3f\t%.4f\n", (i / 3600) % 24, (i / 60) % 60, i % 60, t, r
    }
}' >"$log"
bytes=$(stat -c %s "$log")
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')

# The best of `runs` times in nanoseconds of a command reading the log on
# standard input, its output thrown away: wall-clock time, or with
# CPU_TIME=1 user plus system time, which a machine busy with other work
# disturbs less (but which does not show work spread over both cores).
best_time() {
    local best=0 elapsed
    for ((i = 0; i < runs; ++i)); do
        elapsed=$( { /usr/bin/time -f '%e %U %S' "$@" <"$log" >/dev/null; } 2>&1 | tail -n 1 |
            awk -v cpu="${CPU_TIME:-0}" '{ printf "%.0f", (cpu == 1 ? $2 + $3 : $1) * 1e9 }')
        if ((best == 0 || elapsed < best)); then
            best=$elapsed
        fi
    done
    echo "$best"
}
rate() { awk -v b="$bytes" -v ns="$1" 'BEGIN { printf "%.0f", b / 1048576 / (ns / 1e9) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

mawk_t2r='{ t = $2; r = 100 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t + (t < 0 ? -4.183e-12 * (t - 100) * t * t * t : 0)); printf "%s\t%.2f\n", $0, r }'

cat_ns=$(best_time cat)
mawk_ns=$(best_time mawk -F '\t' "$mawk_t2r")
t2r_ns=$(best_time "$cli" t2r --column 2)
r2t_ns=$(best_time "$cli" r2t --column 3)
peak_kb() { { /usr/bin/time -f %M "$1" t2r --column 2 <"$log" >/dev/null; } 2>&1 | tail -n 1; }

echo "logger file: $mb MB, $lines lines; best of $runs ($([[ ${CPU_TIME:-0} == 1 ]] && echo CPU || echo wall-clock) time)"
printf '%-26s %8s MB/s\n' "cat" "$(rate "$cat_ns")"
printf '%-26s %8s MB/s\n' "mawk (t2r's equation)" "$(rate "$mawk_ns")"
printf '%-26s %8s MB/s  (%s x mawk, 1/%s of cat)\n' "kelvaro-cli t2r --column" \
    "$(rate "$t2r_ns")" "$(ratio "$t2r_ns" "$mawk_ns")" "$(ratio "$cat_ns" "$t2r_ns")"
printf '%-26s %8s MB/s  (%s x mawk, 1/%s of cat)\n' "kelvaro-cli r2t --column" \
    "$(rate "$r2t_ns")" "$(ratio "$r2t_ns" "$mawk_ns")" "$(ratio "$cat_ns" "$r2t_ns")"
echo "kelvaro-cli t2r peak memory: $(peak_kb "$cli") kB"

if [[ -n $older ]]; then
    old_t2r_ns=$(best_time "$older" t2r --column 2)
    old_r2t_ns=$(best_time "$older" r2t --column 3)
    printf '%-26s %8s MB/s t2r, %s MB/s r2t; now %s x and %s x\n' "older kelvaro-cli" \
        "$(rate "$old_t2r_ns")" "$(rate "$old_r2t_ns")" \
        "$(ratio "$t2r_ns" "$old_t2r_ns")" "$(ratio "$r2t_ns" "$old_r2t_ns")"
    echo "older kelvaro-cli t2r peak memory: $(peak_kb "$older") kB"
    for command in "t2r --column 2" "r2t --column 3"; do
        # shellcheck disable=SC2086 # the command's words
        if cmp -s <("$cli" $command <"$log") <("$older" $command <"$log"); then
            echo "$command: output identical"
        else
            echo "$command: OUTPUT DIFFERS" >&2
            exit 1
        fi
    done
fi
