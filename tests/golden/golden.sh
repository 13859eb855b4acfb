#!/usr/bin/env bash
# The golden corpus: commands and the exact bytes they write (standard
# output, standard error, exit status), recorded from the program as it is,
# so that any change of what kelvaro-cli, the library's examples or the
# Python module write shows as a diff. One file a group of commands:
#
#   # a comment, kept as it is
#   $ kelvaro-cli t2r --csv 25 abc       a command: one line of bash
#   | T_C,R_ohm                          its standard output, a line each
#   | 25,109.73
#   ! kelvaro-cli: argument 2: ...       its standard error
#   exit 1                               its exit status
#
# A last line without its newline is followed by "\ no newline". A group's
# commands run side by side, KELVARO_GOLDEN_JOBS at a time (default: the
# processors; none may write a file that another reads), in an empty folder
# of the group's own, in which "in" is tests/golden/input (so "<
# in/points.txt" reads a fixture) and "examples" the folder of --examples,
# with LC_ALL=C, TZ=UTC and SOURCE_DATE_EPOCH=0 whatever the machine's; the
# programs are shell functions (--program NAME=PROGRAM). The project's
# version is written as @VERSION@, so that a release changes no group.
#
# Usage: golden.sh [--update] [--version V] [--examples DIR] [--program NAME=PROGRAM]... GROUP...
#   --update   write what the commands write now into each GROUP file (for a
#              change an issue asks for; review the diff before committing)
# Without --update every GROUP is run and compared, a diff is printed for
# each that differs, and the exit status is 1 if any did. The suite runs it
# as golden_<group> (tests/golden/CMakeLists.txt); KELVARO_GOLDEN_UPDATE=1
# in the environment is --update, so a group is recorded again with
#     KELVARO_GOLDEN_UPDATE=1 ctest --test-dir build/release -R golden_fit
set -uo pipefail

update=${KELVARO_GOLDEN_UPDATE:-}
[[ $update == 0 ]] && update=
version='' examples=''
prelude=''
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --update) update=1 && shift ;;
    --version) version=$2 && shift 2 ;;
    --program)
        prelude+="${2%%=*}() { $(printf %q "${2#*=}") \"\$@\"; }"$'\n'
        shift 2
        ;;
    --examples) examples=$2 && shift 2 ;;
    *) echo "golden.sh: unknown option $1" >&2 && exit 2 ;;
    esac
done
[[ $# -gt 0 ]] || { echo "usage: golden.sh [--update] [--version V] [--examples DIR] [--program NAME=PROGRAM]... GROUP..." >&2 && exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C TZ=UTC SOURCE_DATE_EPOCH=0
unset LANG LANGUAGE LC_NUMERIC
eval "$prelude"
jobs=${KELVARO_GOLDEN_JOBS:-$(nproc)}

# emit PREFIX FILE: the file's lines, each after PREFIX.
emit() {
    local line
    while IFS= read -r line; do
        [[ -n $version ]] && line=${line//"$version"/@VERSION@}
        printf '%s\n' "$1${line:+ $line}"
    done <"$2"
    if [[ -n $line ]]; then
        [[ -n $version ]] && line=${line//"$version"/@VERSION@}
        printf '%s %s\n\\ no newline\n' "$1" "$line"
    fi
}

# run GROUP: runs the group's commands, each in a subshell (a fork, no new
# shell to start; without this script's set -u and pipefail) in the group's
# folder; command n writes into $work/n.out, n.err and n.status.
run() {
    local line n=0 running=0
    while IFS= read -r line || [[ -n $line ]]; do
        [[ $line == '$ '* ]] || continue
        n=$((n + 1))
        (
            (set +u +o pipefail && eval "${line#\$ }") >"$work/$n.out" 2>"$work/$n.err" </dev/null
            echo $? >"$work/$n.status"
        ) &
        running=$((running + 1))
        if ((running >= jobs)); then
            wait -n
            running=$((running - 1))
        fi
    done <"$1"
    wait
}

# record GROUP: the group's file with each command's results as they are now
# (after run GROUP).
record() {
    local line n=0
    while IFS= read -r line || [[ -n $line ]]; do
        case $line in
        '$ '*)
            n=$((n + 1))
            printf '%s\n' "$line"
            emit '|' "$work/$n.out"
            emit '!' "$work/$n.err"
            echo "exit $(<"$work/$n.status")"
            ;;
        '|' | '| '* | '!' | '! '* | 'exit '* | '\ no newline') ;;
        *) printf '%s\n' "$line" ;;
        esac
    done <"$1"
}

failed=0
for group in "$@"; do
    [[ $group == /* ]] || group=$PWD/$group
    rm -rf "$work/case" && mkdir "$work/case" && ln -s "$here/input" "$work/case/in"
    [[ -z $examples ]] || ln -s "$examples" "$work/case/examples"
    (cd "$work/case" && run "$group")
    record "$group" >"$work/now"
    cases=$(grep -c '^\$ ' "$group")
    name=${group##*/}
    if [[ -n $update ]]; then
        if cmp -s "$group" "$work/now"; then
            echo "golden: $name: $cases commands, unchanged"
        else
            cp "$work/now" "$group"
            echo "golden: $name: $cases commands, recorded again (review: git diff $group)"
        fi
    elif cmp -s "$group" "$work/now"; then
        echo "golden: $name: $cases commands, all as recorded"
    else
        echo "golden: $name differs from what the commands write now:"
        diff -u --label "recorded $name" --label "written now" "$group" "$work/now"
        echo "golden: a change an issue asks for is recorded again with --update" \
            "(KELVARO_GOLDEN_UPDATE=1 ctest ... -R golden_)"
        failed=1
    fi
done
exit $failed
