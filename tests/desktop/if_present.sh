#!/bin/sh
# Runs a validator if it is installed, and reports the test as skipped
# (exit code 77) if it is not.
# Usage: if_present.sh <tool> [arguments...]
command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed (scripts/setup installs it)"; exit 77; }
exec "$@"
