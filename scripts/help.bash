# Read by every script of this folder before it does anything: asked with
# --help or -h, a script prints its opening comment, which says what it
# does and how to call it, and exits 0.
if [[ ${1:-} == --help || ${1:-} == -h ]]; then
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
fi
