#!/usr/bin/env bash
# Host instructions per SH-4 step: runs each workload once for a fixed number of steps
# under callgrind, which counts only the emulation thread's body (EmulationThread and
# everything it calls), and divides by the steps executed. The counts repeat exactly
# from run to run, however busy the machine is.
#   bench/host_instructions.sh BENCH [STEPS] [WORKLOAD...]
# BENCH is the kestrova-bench program; STEPS defaults to 2000000; without workloads,
# all of them.
set -euo pipefail
bench=${1:?usage: host_instructions.sh BENCH [STEPS] [WORKLOAD...]}
steps=${2:-2000000}
shift $(( $# < 2 ? $# : 2 ))
if [ $# -eq 0 ]; then
  set -- $("$bench" --only none 2>&1 | sed -n 's/^workloads://p')
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-18s %12s %16s %12s\n' workload steps "host instructions" "per step"
for w in "$@"; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$w.out" --toggle-collect='EmulationThread*' \
    "$bench" ${BENCH_FLAGS:-} --steps "$steps" --only "$w" >"$out/$w.txt" 2>"$out/$w.log" || {
    echo "$w: failed, see below" >&2
    cat "$out/$w.txt" "$out/$w.log" >&2
    exit 1
  }
  executed=$(awk -v w="$w" '$1 == w { print $3 }' "$out/$w.txt")
  host=$(sed -n 's/^totals: *//p' "$out/$w.out")
  awk -v w="$w" -v s="$executed" -v h="$host" \
    'BEGIN { printf "%-18s %12d %16d %12.2f\n", w, s, h, h / s }'
done
