#!/bin/bash
# Times the program's start against the bare Qt 6 baseline: interleaved, alternating which goes
# first, one warm-up run each, then N runs each; prints min / median / max of every figure and
# the ratio of the medians (program / baseline).
#
#   bench/startup/run.sh [N] [build folder]      N defaults to 15; IDLE=seconds (default 30)
#
# PROGRAM=path measures another build of the program, say a copy kept from before a change.
# SETTINGS=login starts it as at a log-in, with the settings an earlier run left
# (bench/startup/settings.reg); by default it starts for the first time, with none.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-15}
build=$(cd "${2:-$repo/build}" && pwd)
idle=${IDLE:-30}
settings=()
if [ "${SETTINGS:-}" = login ]; then
    settings=(--settings "$repo/bench/startup/settings.reg")
fi
measure=$build/bench/startup/measure_startup
program_command=("${PROGRAM:-$build/shell/tralalino}")
baseline_command=("$build/bench/startup/startup_baseline")
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

run() {  # name title command...
    local name=$1 title=$2
    shift 2
    "$measure" --idle "$idle" "${settings[@]}" --title "$title" "$@" >>"$results/$name"
}
program() { run program "Ogni giorno" "${program_command[@]}"; }
baseline() { run baseline "Start-up baseline" "${baseline_command[@]}"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
program && baseline
: >"$results/program"
: >"$results/baseline"
for ((i = 1; i <= runs; i++)); do
    if ((i % 2)); then program && baseline; else baseline && program; fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# One figure of one side: its values, sorted, as "min median max".
stats() {  # file key
    sed -n "s/.*\b$2=\([0-9.]*\).*/\1/p" "$1" | sort -g |
        awk '{ v[NR] = $1 } END {
            m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s %s %s", v[1], m, v[NR] }'
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -sr), N=$runs, idle ${idle} s," \
    "${SETTINGS:-first} start," \
    "load average $load_before before, $load_after after"
printf '%-24s %28s %28s %8s\n' "figure" "program min/median/max" "baseline min/median/max" \
    "ratio"
for figure in paint_ms cpu_ms cpu_sched_ms peak_rss_kib idle_cpu_ms idle_cpu_sched_ms; do
    read -r pmin pmed pmax <<<"$(stats "$results/program" $figure)"
    read -r bmin bmed bmax <<<"$(stats "$results/baseline" $figure)"
    ratio=$(awk -v p="$pmed" -v b="$bmed" 'BEGIN { if (b > 0) printf "%.2f", p / b; else print "-" }')
    printf '%-24s %28s %28s %8s\n' "$figure" "$pmin / $pmed / $pmax" "$bmin / $bmed / $bmax" "$ratio"
done
pk=$(stats "$results/program" peak_rss_kib | cut -d' ' -f2)
bk=$(stats "$results/baseline" peak_rss_kib | cut -d' ' -f2)
awk -v p="$pk" -v b="$bk" 'BEGIN { printf "peak RSS difference of medians: %+.2f MiB\n", (p - b) / 1024 }'
