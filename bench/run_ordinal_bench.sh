#!/usr/bin/env bash
# Times tarvona-efa --cor poly --method dwls on 10,000 x 50 five-category
# items, five factors, geomin as lavaan's efa() sets it (epsilon 0.001, 30
# starts): the whole process (read, polychoric matrix, asymptotic
# covariance, fit, rotation, files), best of 3 runs, peak memory beside.
# Usage: bench/run_ordinal_bench.sh BUILD_DIR [DATA_DIR] [OBSERVATIONS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR] [OBSERVATIONS]}" && pwd)"
data="${2:-$build/bench-data}"
observations="${3:-10000}"
mkdir -p "$data"
cmake --build "$build" -j2 --target tarvona-efa
base="LIKERT${observations}X50"
[ -f "$data/$base.dat" ] || /usr/bin/python3 "$here/generate_data.py" --observations "$observations" \
  --variables 50 --factors 5 --categories 5 --seed 1 "$data/$base.dat"
for method in dwls uls; do
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    (cd "$data" && /usr/bin/time -f "%M" -o "$data/peak" "$build/tarvona-efa" "$base" --cor poly --method "$method" \
      -n 5 --rotate geominQ --epsilon 0.001 --starts 30 > /dev/null)
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  echo "tarvona-efa --method $method, $observations x 50, 5 factors: best of 3 runs ${best} s, peak $(cat "$data/peak") KiB"
done
