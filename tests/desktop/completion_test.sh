#!/usr/bin/env bash
# The bash completion of kelvaro-cli against the program's own --help: Tab
# offers exactly the commands and, after each command, exactly the options
# that its --help lists, and after an option that shows its choices
# (--type 100|500|1000) exactly those choices. An option added to the
# program and not to the completion fails here.
# Usage: completion_test.sh <completion file> <kelvaro-cli>
set -uo pipefail
source "$1"
cli=$2
failures=0

# complete WORD... : what Tab offers after the words, one per line, sorted.
complete_words() {
    COMP_WORDS=(kelvaro-cli "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _kelvaro_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local what=$1 expected=$2 offered=$3
    if [[ $offered != "$expected" ]]; then
        echo "FAIL $what: offers"
        diff <(echo "$expected") <(echo "$offered") | sed -n 's/^[<>]/  &/p'
        echo "  (< listed by --help only, > offered by the completion only)"
        failures=$((failures + 1))
    fi
}

# The option lines of CLI11's help: "  -h,--help ...", "  --type 100|500|1000=100 ...".
options() { "$cli" "$@" --help | grep -oE '^  (-[a-zA-Z],)?--[a-z0-9-]+' | sed 's/.*,//; s/^ *//'; }
commands() { "$cli" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z0-9]*\) .*/\1/p'; }

top=$( { commands; options; } | sort)
expect "kelvaro-cli <Tab>" "$top" "$(complete_words '')"
for command in $(commands); do
    expect "kelvaro-cli $command --<Tab>" "$(options "$command" | sort)" \
        "$(complete_words "$command" --)"
    # Options that show their choices as A|B|C.
    while read -r option choices; do
        expect "kelvaro-cli $command $option <Tab>" "$(tr '|' '\n' <<<"$choices" | sort)" \
            "$(complete_words "$command" "$option" '')"
    done < <("$cli" "$command" --help | grep -oE '^  --[a-z0-9-]+ [A-Za-z0-9.]+(\|[A-Za-z0-9.]+)+')
done

# Values are the user's: no option names in place of a number or a value.
expect "kelvaro-cli t2r --type 100 <Tab>" "" "$(complete_words t2r --type 100 '')"
expect "kelvaro-cli table --from <Tab>" "" "$(complete_words table --from '')"
expect "kelvaro-cli table --from -<Tab>" "" "$(complete_words table --from -)"

((failures == 0)) && echo "the completion offers what kelvaro-cli --help lists"
((failures == 0))
