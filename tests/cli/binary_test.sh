#!/usr/bin/env bash
# Runs the real kelvaro-cli as a user would and checks its output, its
# reports and its exit status.
# Usage: binary_test.sh <kelvaro-cli> <case> [man page] [version]
set -uo pipefail

cli=$1
case=$2
failures=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# expect <name> <status> <stdout> <stderr> -- <command...>
# Runs the command with the input in $input and compares everything.
input=""
expect() {
    local name=$1 status=$2 out=$3 err=$4
    shift 5
    local got_out got_err got_status
    got_out=$(printf '%s' "$input" | "$@" 2>"$errors"; echo x)
    got_status=$(printf '%s' "$input" | "$@" >/dev/null 2>&1; echo $?)
    got_err=$(cat "$errors"; echo x)
    got_out=${got_out%x}
    got_err=${got_err%x}
    if [[ $got_status != "$status" || $got_out != "$out" || $got_err != "$err" ]]; then
        echo "FAIL $name"
        echo "  status: $got_status (expected $status)"
        echo "  stdout: $(printf '%q' "$got_out") (expected $(printf '%q' "$out"))"
        echo "  stderr: $(printf '%q' "$got_err") (expected $(printf '%q' "$err"))"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

case $case in
conversions)
    export LC_ALL=C
    expect "t2r writes aligned text" 0 $'       T_C   R_ohm\n        25  109.73\n' "" -- \
        "$cli" t2r 25
    expect "negative arguments are values" 0 $'T_C,R_ohm\n-200,18.52\n-0.5,99.80\n' "" -- \
        "$cli" t2r --csv -200 -0.5
    input=$'18.52\n138.51\n'
    expect "r2t reads standard input" 0 $'R_ohm,T_C\n18.52,-200.00\n138.51,100.01\n' "" -- \
        "$cli" r2t --csv
    input=""
    expect "values after -- may begin with a minus" 0 $'T_C,R_ohm\n25,109.73\n-200,18.52\n' "" -- \
        "$cli" t2r --csv 25 -- -200
    expect "a long argument widens the input column" 0 \
        $'           T_C   R_ohm\n            25  109.73\n850.0999999999  390.51\n' "" -- \
        "$cli" t2r 25 850.0999999999
    expect "Pt1000 is written to two decimals" 0 $'T_C,R_ohm\n25,1097.35\n20,1077.94\n' "" -- \
        "$cli" t2r --csv --type 1000 25 20
    expect "--window writes the window's texts" 0 $'T_C,R_ohm\n25,1097.30\n20,1077.90\n' "" -- \
        "$cli" t2r --csv --window --type 1000 25 20
    expect "published IEC values" 0 \
        $'T_C,R_ohm\n-200,18.520\n-100,60.256\n0,100.000\n100,138.506\n200,175.856\n300,212.052\n400,247.092\n500,280.978\n600,313.708\n700,345.284\n800,375.704\n850,390.481\n' \
        "" -- bash -c "\"$cli\" table --from -200 --to 850 --step 100 --digits 3 --csv; \"$cli\" table --from 850 --to 850 --step 1 --digits 3 --csv | tail -n 1"
    ;;
exit_statuses)
    export LC_ALL=C
    input=$'25\nabc\n-300\n'
    expect "bad lines are reported and the rest converted" 1 $'T_C,R_ohm\n25,109.73\n' \
        $'kelvaro-cli: line 2: "abc": not a number\nkelvaro-cli: line 3: "-300": outside the range from \u2212200.1 to below 850.1 \u00B0C\n' -- \
        "$cli" t2r --csv
    input=""
    expect "a wrong type is a wrong command line" 2 "" \
        $'kelvaro-cli: --type: "7": give 100, 500 or 1000, or any other nominal resistance with --r0\nRun with --help for more information.\n' -- \
        "$cli" t2r --type 7 25
    expect "a table outside the range is a wrong command line" 2 "" \
        $'kelvaro-cli: --to: "900": outside the range from \u2212200.1 to below 850.1 \u00B0C\nRun with --help for more information.\n' -- \
        "$cli" table --from 0 --to 900 --step 1
    expect "the upper limit itself is outside the range" 1 $'T_C,R_ohm\n' \
        $'kelvaro-cli: argument 1: "850.1": outside the range from \u2212200.1 to below 850.1 \u00B0C\n' -- \
        "$cli" t2r --csv 850.1
    expect "the option parser's errors in the program's words" 2 "" \
        $'kelvaro-cli: --r0 and --type cannot be given together\nRun with --help for more information.\n' -- \
        "$cli" t2r --r0 100 --type 100 25
    expect "a whole number for --digits" 2 "" \
        $'kelvaro-cli: --digits: "2.5": give a whole number from 0 to 18; every command writes at most 18 decimals, each of them exact\nRun with --help for more information.\n' -- \
        "$cli" t2r --digits 2.5 25
    expect "a curve that falls below 0 ohms" 2 "" \
        $'kelvaro-cli: --coef: the curve falls to \u2212240420.661411 \u03A9 at \u2212200.1 \u00B0C; a resistance over \u2212200.1 \u2026 850.1 \u00B0C must lie above 0\nRun with --help for more information.\n' -- \
        "$cli" t2r --coef 3.9e-3,-5.8e-7,-1e-6 -- -200
    expect "help that cannot be written fails" 1 "" \
        $'kelvaro-cli: cannot write the output: No space left on device\n' -- \
        bash -c "\"$cli\" --help >/dev/full"
    expect "a version that cannot be written fails" 1 "" \
        $'kelvaro-cli: cannot write the output: Bad file descriptor\n' -- \
        bash -c "\"$cli\" --version >&-"
    help=$("$cli" table --help)
    expect "help exits with 0" 0 "$help"$'\n' "" -- "$cli" table --help
    [[ $help == *"Usage: kelvaro-cli table"* ]] || { echo "FAIL help text"; failures=$((failures + 1)); }
    ;;
features)
    export LC_ALL=C
    expect "--version is the project's" 0 "kelvaro-cli $4"$'\n' "" -- "$cli" --version
    expect "a certificate's coefficients" 0 $'T_C,R_ohm\n100,139.20\n' "" -- \
        "$cli" t2r --csv --coef 3.9787e-3,-5.8686e-7,-4.167e-12 100
    expect "the Callendar form" 0 $'R_ohm,T_C\n138.5055,100.00\n' "" -- \
        "$cli" r2t --csv --cvd 0.00385055,1.4999,0.10863 138.5055
    expect "lead resistance and Kelvin" 0 $'R_ohm,T_K\n139.0055,373.15\n' "" -- \
        "$cli" r2t --csv --lead 0.5 --unit K 139.0055
    input=$'t;T\n12:00;25\n12:01;\n'
    expect "a logger's column" 1 $'t;T;R_ohm\n12:00;25;109.73\n' \
        $'kelvaro-cli: line 3: "": not a number\n' -- \
        "$cli" t2r --column 2 --delim ';' --header
    input=$'0 100\n100 138.5055\n200 175.856\n'
    expect "fit as CSV" 0 $'100.0000000,3.90830000000000e-03,-5.77500000000000e-07,-4.18300000000000e-12,,,,,,,AA,0.00,200.00,,wire-wound\n' \
        "" -- "$cli" fit --csv
    input=""
    expect "a directory as input" 1 $'T_C,R_ohm\n' \
        $'kelvaro-cli: cannot read the input: Is a directory\n' -- \
        bash -c "\"$cli\" t2r --csv < /"
    expect "a negative lead is a wrong command line" 2 "" \
        $'kelvaro-cli: --lead: "-0.1": give a resistance from 0 to 1e9 ohms\nRun with --help for more information.\n' -- \
        "$cli" t2r --lead -0.1 25
    ;;
locale)
    # A German locale, built privately so that the test needs no system
    # locale; skipped where the locale sources are missing. A program built
    # for a big-endian machine and run here under an emulator reads only a
    # locale of its byte order: KELVARO_LOCALEDEF_OPTIONS=--big-endian.
    dir=$(mktemp -d)
    trap 'rm -rf "$dir" "$errors"' EXIT
    read -r -a localedef_options <<<"${KELVARO_LOCALEDEF_OPTIONS:-}"
    if ! localedef "${localedef_options[@]}" -c -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" >/dev/null 2>&1 ||
        [[ ! -d $dir/de_DE.UTF-8 ]]; then
        echo "skipped: cannot build the de_DE.UTF-8 locale"
        exit 77
    fi
    export LOCPATH=$dir
    unset LC_ALL LC_NUMERIC LANG
    expect "LC_ALL selects the comma" 0 $'T_C;R_ohm\n25,5;109,93\n' "" -- \
        env LC_ALL=de_DE.UTF-8 "$cli" t2r --csv 25,5
    expect "LC_NUMERIC selects the comma" 0 $'T_C;R_ohm\n25,5;109,93\n' "" -- \
        env LC_NUMERIC=de_DE.UTF-8 LANG=C "$cli" t2r --csv 25,5
    expect "LANG selects the comma" 0 $'T_C;R_ohm\n25,5;109,93\n' "" -- \
        env LANG=de_DE.UTF-8 "$cli" t2r --csv 25,5
    expect "LC_ALL overrides LC_NUMERIC" 0 $'T_C,R_ohm\n25.5,109.93\n' "" -- \
        env LC_ALL=C LC_NUMERIC=de_DE.UTF-8 "$cli" t2r --csv 25.5
    expect "--sep overrides the locale" 0 $'T_C,R_ohm\n25.5,109.93\n' "" -- \
        env LC_ALL=de_DE.UTF-8 "$cli" t2r --csv --sep . 25.5
    expect "an unknown locale gives the point" 0 $'T_C,R_ohm\n25.5,109.93\n' "" -- \
        env LC_ALL=xx_XX.UTF-8 "$cli" t2r --csv 25.5
    expect "a comma table" 0 $'T_C;R_ohm\n0,0;100,00\n0,5;100,20\n' "" -- \
        env LC_ALL=de_DE.UTF-8 "$cli" table --csv --from 0 --to 0,5 --step 0,5
    ;;
manpage)
    # The page renders without a single warning.
    if ! command -v groff >/dev/null; then
        echo "skipped: no groff"
        exit 77
    fi
    warnings=$(groff -t -man -Tutf8 -ww -z "$3" 2>&1)
    if [[ -n $warnings ]]; then
        echo "FAIL man page: $warnings"
        failures=$((failures + 1))
    fi
    # Micro is the micro sign: a Greek mu (groff's \(*m) before a unit
    # reads as another unit's prefix ("1 μW" for 1 µΩ).
    if groff -t -man -Tutf8 "$3" 2>/dev/null | grep -n $'\xce\xbc'; then
        echo "FAIL man page: a Greek mu where micro is meant"
        failures=$((failures + 1))
    fi
    ;;
*)
    echo "unknown case $case"
    exit 2
    ;;
esac

((failures == 0))
