#!/bin/sh
# Runs a validator and fails on anything it reports on standard output: an
# error, a warning or a mere hint. Its standard error (lintian's notice that
# it runs as root, say) is passed through. When the validator is not
# installed the test is reported as skipped (exit code 77).
# Usage: validate.sh <tool> [arguments...]
command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed (scripts/setup installs it)"; exit 77; }
report=$("$@")
code=$?
[ -z "$report" ] || { printf '%s\n' "$report"; echo "$1 reported the findings above"; exit 1; }
exit "$code"
