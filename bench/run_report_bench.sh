#!/usr/bin/env bash
# Times tarvona-report: the page of a 50-variable run (1000 observations,
# five factors retained) with every companion's output (tarvona-efa's and
# tarvona-scales' documents, made by the companions when this tree builds
# them and by report_documents.py otherwise), and the page of a run of
# 100,000 observations, whose scores scatter is a pixel layer. Prints the
# times and the pages' sizes. The data are made by generate_data.py (once).
# Usage: bench/run_report_bench.sh BUILD_DIR [DATA_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data/report}"
mkdir -p "$data"
targets="tarvona tarvona-report"
for companion in tarvona-efa tarvona-scales; do
  if cmake --build "$build" --target help | grep -q "\.\.\. $companion\$"; then targets="$targets $companion"; fi
done
# shellcheck disable=SC2086
cmake --build "$build" -j1 --target $targets
cd "$data"

if [ ! -f VARS50.rsc ]; then
  python3 "$here/generate_data.py" --observations 1000 --variables 50 --factors 5 --seed 1 VARS50.dat
  "$build/tarvona" vars50 -S > /dev/null
fi
if [ -x "$build/tarvona-efa" ] && [ -x "$build/tarvona-scales" ]; then
  "$build/tarvona-efa" vars50 > /dev/null 2>&1
  "$build/tarvona-scales" vars50 --from efa > /dev/null 2>&1
  documents="made by tarvona-efa and tarvona-scales"
else
  python3 "$here/report_documents.py" VARS50
  documents="stand-ins made by report_documents.py"
fi
if [ ! -f OBS100K.rsc ]; then
  python3 "$here/generate_data.py" --observations 100000 --variables 10 --factors 3 --seed 1 OBS100K.dat
  "$build/tarvona" obs100k -S > /dev/null
fi

# Median wall and CPU (user + system) seconds of five runs, and the peak
# memory. On a shared machine the wall time moves with the load; the CPU
# time is the steadier figure.
time_runs() {
  local log
  log=$(mktemp)
  for _ in 1 2 3 4 5; do
    /usr/bin/time -a -o "$log" -f "%e %U %S %M" "$@" > /dev/null
  done
  sort -n "$log" | awk '{ w[NR] = $1 } END { printf "median %.2f s wall, ", w[3] }'
  awk '{ print $2 + $3 }' "$log" | sort -n | awk '{ c[NR] = $1 } END { printf "median %.2f s CPU, ", c[3] }'
  awk '{ if ($4 > m) m = $4 } END { printf "peak %d KiB\n", m }' "$log"
  rm -f "$log"
}

echo "50 variables, 1000 observations, with the companions' documents ($documents):"
echo "  page: $(time_runs "$build/tarvona-report" vars50 --force)"
echo "  size $(( $(stat -c %s VARS50.html) / 1024 )) KiB"
echo "100,000 observations of 10 variables (scores as a pixel layer):"
echo "  page: $(time_runs "$build/tarvona-report" obs100k --force)"
echo "  size $(( $(stat -c %s OBS100K.html) / 1024 )) KiB"
