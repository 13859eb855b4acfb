# Sourced by the benchmark scripts. best_time COMMAND...: the best of `runs`
# wall-clock times of COMMAND, its output thrown away, in nanoseconds.
best_time() {
    local best=0 start end elapsed
    for ((i = 0; i < runs; ++i)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        elapsed=$((end - start))
        if ((best == 0 || elapsed < best)); then
            best=$elapsed
        fi
    done
    echo "$best"
}
