#!/usr/bin/env bash
# Every script of scripts/ answers --help and -h with its usage and exit
# status 0, and does nothing else. A script is run only after it has been
# seen to read help.bash before its first command, so a script that lacks
# it fails here without being started (scripts/test would build).
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)

failed=0
for script in "$scripts"/*; do
    [[ -f $script && -x $script ]] || continue
    name=${script##*/}
    first=$(grep -v -m 1 -e '^#' -e '^$' "$script")
    if [[ $first != '. "$(dirname "$0")/help.bash"' ]]; then
        echo "scripts/$name: its first command is not the help ($first)"
        failed=1
        continue
    fi
    for option in --help -h; do
        status=0
        out=$("$script" "$option" </dev/null) || status=$?
        if ((status != 0)) || [[ -z $out ]]; then
            echo "scripts/$name $option: exit status $status, ${#out} characters"
            failed=1
        fi
    done
done
exit "$failed"
