#!/usr/bin/env bash
# Times `kelvaro-cli fit --report` of 100,000 calibration points as a whole
# process (the fit, the report program, every page of the table), for a
# PDF, and for SVG and PNG, which write a file a page; against the fit
# alone. Prints the best of RUNS wall-clock times and the pages made.
# Usage: cli_report.sh <kelvaro-cli> [points]   RUNS=3
set -euo pipefail

cli=$1
points=${2:-100000}
runs=${RUNS:-3}
export LC_ALL=C SOURCE_DATE_EPOCH=1797249600
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

. "$(dirname "$0")/best_time.sh"

# A Pt100 from -80 to 400 °C with a little noise, as "T R" lines.
awk -v n="$points" 'BEGIN {
    srand(1)
    for (i = 0; i < n; ++i) {
        t = -80 + 480 * i / (n - 1)
        r = 100 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t)
        if (t < 0) r += 100 * -4.183e-12 * (t - 100) * t * t * t
        printf "%.4f %.5f\n", t, r + (rand() - 0.5) * 2e-4
    }
}' >"$dir/points.txt"

# kelvaro-cli fit with the points on standard input.
fit() {
    "$cli" fit "$@" <"$dir/points.txt"
}

fit_ns=$(best_time fit)
printf "fit alone:        %8.1f ms\n" "$(awk -v t="$fit_ns" 'BEGIN { print t / 1e6 }')"
for format in pdf svg png; do
    report_ns=$(best_time fit --report "$dir/r.$format")
    if [[ $format == pdf ]]; then
        pages=$(pdfinfo "$dir/r.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
    else
        pages=$(find "$dir" -name "r*.$format" | wc -l)
    fi
    printf "fit --report .%s: %8.1f ms  %s pages\n" "$format" \
        "$(awk -v t="$report_ns" 'BEGIN { print t / 1e6 }')" "${pages:-?}"
done
