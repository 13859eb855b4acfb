#!/usr/bin/env bash
# The real kelvaro started with a German locale: results are written with a
# decimal comma, "25,5" reads as 25.5 and "25.5" as nothing (0).
# Usage: german_locale.sh <kelvaro> <wm_message>
source "$(dirname "$0")/lib.sh" "$@"

locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' ||
    die "the locale de_DE.UTF-8 is not generated (scripts/setup generates it)"

e2e_start LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
activate
expect_row "start" "1000" "" "" "1000,00" "-999,00" "ok"

type_over LabeledEditT 25,5
expect_row "25,5" "1000" "25,5" "" "1099,30" "-999,00" "ok"

type_over LabeledEditT 25.5
expect_row "25.5" "1000" "25.5" "" "1000,00" "-999,00" "ok"

# The copied result reads back with the comma: 1000,00 ohms is 0 °C.
click ButtonNachR
expect_row "nach Ri" "1000" "25.5" "1000,00" "1000,00" "0,00" "ok"

click ButtonEnde
expect_exit "Ende" 0

e2e_finish
