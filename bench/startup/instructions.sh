#!/bin/bash
# Counts the instructions the program and the bare Qt 6 baseline execute from exec to their
# window's first paint, under callgrind, each on its own private desktop. A count does not
# depend on how busy the machine is, so a handful of runs shows how repeatable it is.
#
#   bench/startup/instructions.sh [build folder]
#
# RUNS=n runs each program n times (default 3). SETTINGS=login starts them as at a log-in, with
# the settings an earlier run left (bench/startup/settings.reg); by default they start for the
# first time, with none. PROGRAM=path counts another build of the program. KEEP=folder keeps
# the callgrind files there (program.N.callgrind, baseline.N.callgrind) for callgrind_annotate.
#
# The probe preloaded into each program (first_paint_probe) ends it right after its first put
# of a 512 x 256 frame; callgrind's total at that exit is the count. The script fails unless the
# probe reports a whole 512 x 256 frame. Last comes, for run 1, the count of each library's own
# code (not what it calls), program beside baseline: where the difference lies.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${RUNS:-3}
settings=()
if [ "${SETTINGS:-}" = login ]; then
    settings=(--settings "$repo/bench/startup/settings.reg")
fi
measure=$build/bench/startup/measure_startup
probe=$build/bench/startup/libfirst_paint_probe.so
program_command=("${PROGRAM:-$build/shell/tralalino}")
baseline_command=("$build/bench/startup/startup_baseline")
for file in "$measure" "$probe" "${program_command[0]}" "${baseline_command[0]}"; do
    if [ ! -f "$file" ]; then
        echo "no $file: build tralalino, startup_baseline, measure_startup, first_paint_probe" >&2
        exit 1
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
fi

# Runs one program once under callgrind and appends its count to $work/<name>.
count() {  # name run command...
    local name=$1 run=$2
    shift 2
    local out=$work/$name.$run
    mkdir "$out"
    local status
    # The program draws its first joke from time(), and a longer joke costs more to lay out: the
    # probe stops time() at one moment (2026-01-05 08:30 UTC) for both programs.
    status=$("$measure" --until-exit "${settings[@]}" --env "LD_PRELOAD=$probe" \
        --env FIRST_PAINT_PROBE_TIME=1767601800 --output "$out/log" valgrind --tool=callgrind \
        --callgrind-out-file="$out/callgrind.%p" "$@") || true
    # Forked children (libdbus tries to launch a bus) leave files of their own: the count is
    # the one of the process the probe ended.
    local line pid
    line=$(grep '^first_paint_probe: ' "$out/log" || true)
    if [ "$status" != exit_code=0 ] ||
        ! [[ $line =~ ^first_paint_probe:\ process\ ([0-9]+)\ put\ 512x256\ at\ 0,0\ of ]]; then
        echo "$name, run $run: did not stop at a whole 512 x 256 frame ($status)" >&2
        cat "$out/log" >&2
        exit 1
    fi
    pid=${BASH_REMATCH[1]}
    sed -n 's/^summary: //p' "$out/callgrind.$pid" >>"$work/$name"
    mv "$out/callgrind.$pid" "$out/callgrind"
    if [ -n "${KEEP:-}" ]; then
        cp "$out/callgrind" "$KEEP/$name.$run.callgrind"
    fi
}

for ((i = 1; i <= runs; i++)); do
    if ((i % 2)); then
        count program "$i" "${program_command[@]}"
        count baseline "$i" "${baseline_command[@]}"
    else
        count baseline "$i" "${baseline_command[@]}"
        count program "$i" "${program_command[@]}"
    fi
done

# "median spread": spread is (max - min) / median in per cent.
summary() {  # file
    sort -g "$1" | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%d %.3f", m, (v[NR] - v[1]) * 100 / m }'
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(uname -sr), $(valgrind --version)," \
    "${SETTINGS:-first} start, instructions from exec to the first paint, $runs runs each"
for name in program baseline; do
    read -r median spread <<<"$(summary "$work/$name")"
    printf '%-9s %s   median %s, spread %s %%\n' "$name" "$(paste -sd' ' "$work/$name")" \
        "$median" "$spread"
done
read -r pm _ <<<"$(summary "$work/program")"
read -r bm _ <<<"$(summary "$work/baseline")"
awk -v p="$pm" -v b="$bm" 'BEGIN { printf "ratio of medians program / baseline: %.3f (%+d)\n", p / b, p - b }'

# The instructions executed in each library's own code (not in what it calls), as
# "library count" lines. Names of libraries are defined once, in "ob=(id) path" or
# "cob=(id) path", and referred to by "(id)" after; the cost line after "calls=" is the callee's.
self_cost_by_library() {  # callgrind file
    awk 'function define(spec,   id, path) {
            id = substr(spec, 2, index(spec, ")") - 2)
            path = substr(spec, index(spec, ")") + 2)
            if (path != "") { sub(/.*\//, "", path); library[id] = path }
            return id
        }
        /^ob=/ { current = library[define(substr($0, 4))]; next }
        /^cob=/ { define(substr($0, 5)); next }
        /^calls=/ { callee = 1; next }
        /^[0-9+*-]/ { if (callee) callee = 0; else cost[current] += $NF }
        END { for (name in cost) print name, cost[name] }' "$1"
}

echo
echo "instructions in each library's own code, run 1 (libraries above 100,000 in either)"
printf '%-30s %12s %12s %12s\n' library program baseline difference
awk 'NR == FNR { baseline[$1] = $2; next }
    { program[$1] = $2 }
    END {
        for (name in baseline) if (!(name in program)) program[name] = 0
        for (name in program)
            if (program[name] > 100000 || baseline[name] > 100000)
                printf "%-30s %12d %12d %+12d\n", name, program[name], baseline[name],
                    program[name] - baseline[name]
    }' <(self_cost_by_library "$work/baseline.1/callgrind") \
    <(self_cost_by_library "$work/program.1/callgrind") | sort -k2,2nr
