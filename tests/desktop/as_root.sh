# Sourced by the tests that install packages into the system: skip() ends
# the test as skipped (exit code 77) with a reason, and sudo_cmd runs a
# command as root (empty as root, else passwordless sudo); without either
# the test skips.
skip() { echo "SKIPPED: $*"; exit 77; }

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo -n true 2>/dev/null || skip "installing a package needs root or passwordless sudo"
    sudo_cmd=(sudo -n)
fi
