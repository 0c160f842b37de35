#!/usr/bin/env bash
# Times the factor score pass beside the correlation pass on the standard
# factor-model data sets (generated once, shared with the association bench).
# Usage: bench/run_scoring_bench.sh BUILD_DIR [DATA_DIR]
# BUILD_DIR must be configured with -DTARVONA_BENCH=ON.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: $0 BUILD_DIR [DATA_DIR]}"
data="${2:-$build/bench-data}"
mkdir -p "$data"
cmake --build "$build" -j1 --target tarvona_scoring_bench
for size in 200000x50 1000000x20; do
  file="$data/OBS${size}.dat"
  if [ ! -f "$file" ]; then
    python3 "$here/generate_data.py" --observations "${size%x*}" --variables "${size#*x}" --seed 1 "$file"
  fi
done
"$build/bench/tarvona_scoring_bench" --benchmark_min_time=2 \
  "$data/OBS200000x50.dat" "$data/OBS1000000x20.dat"
