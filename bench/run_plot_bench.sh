#!/usr/bin/env bash
# Times tarvona-plot: every figure of a 50-variable run (1000 observations,
# five factors retained), and the figures of a run with 1,000,000
# observations, whose scores scatter streams the score file, with the peak
# memory of that run. The data are made by generate_data.py (once).
# Usage: bench/run_plot_bench.sh BUILD_DIR [DATA_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data/plot}"
mkdir -p "$data"
cmake --build "$build" -j1 --target tarvona tarvona-plot
tarvona="$build/tarvona"
plot="$build/tarvona-plot"
cd "$data"

if [ ! -f VARS50.rsc ]; then
  python3 "$here/generate_data.py" --observations 1000 --variables 50 --factors 5 --seed 1 VARS50.dat
  "$tarvona" vars50 -S > /dev/null
fi
if [ ! -f OBS1M.rsc ]; then
  python3 "$here/generate_data.py" --observations 1000000 --variables 10 --factors 3 --seed 1 OBS1M.dat
  "$tarvona" obs1m -S > /dev/null
fi

# Best and median of five runs, in milliseconds.
time_runs() {
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "best %d ms, median %d ms\n", t[1], t[3] }'
}

for format in svg png pdf; do
  echo "50 variables (the run's $(ls VARS50.* | wc -l | tr -d ' ') files), every figure as $format:"
  echo "  $(time_runs "$plot" vars50 --format "$format" -o "figures-$format")"
done
echo "1,000,000 observations (scores scatter and the other figures), svg:"
echo "  $(time_runs "$plot" obs1m -o figures-1m)"
/usr/bin/time -v "$plot" obs1m -o figures-1m 2> time-1m.txt > /dev/null
echo "  peak memory $(awk -F': ' '/Maximum resident set size/ { print $2 }' time-1m.txt) KiB;" \
  "score file $(( $(stat -c %s OBS1M.rsc) / 1048576 )) MiB; figure $(( $(stat -c %s figures-1m/OBS1M-scores.svg) / 1024 )) KiB"
/usr/bin/time -v "$plot" vars50 -o figures-svg 2> time-50.txt > /dev/null
echo "50 variables: peak memory $(awk -F': ' '/Maximum resident set size/ { print $2 }' time-50.txt) KiB"
