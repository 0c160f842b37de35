#!/usr/bin/env bash
# Times the rotation library on 200 x 10 unrotated loadings: the calls
# (tarvona_rotation_bench), whole processes that read the loadings and
# rotate them once (tarvona_rotation_once, best of 5), and R's GPArotation
# (oblimin, geominQ) and promax (psych's Promax, stats::promax), each call
# alone, when Rscript and GPArotation are installed.
# Usage: bench/run_rotation_bench.sh BUILD_DIR [DATA_DIR]
# BUILD_DIR must be configured with -DTARVONA_BENCH=ON.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data}"
mkdir -p "$data"
cmake --build "$build" -j2 --target tarvona_rotation_bench tarvona_rotation_once
file="$data/LOADINGS200X10.txt"
[ -f "$file" ] || /usr/bin/python3 "$here/generate_loadings.py" --variables 200 --factors 10 --seed 1 "$file"
"$build/bench/tarvona_rotation_bench" "$file"
for criterion in oblimin geominQ promax; do
  best=""
  for run in 1 2 3 4 5; do
    start=$(date +%s.%N)
    line=$("$build/bench/tarvona_rotation_once" "$file" "$criterion")
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  echo "whole process, $line: best of 5 runs ${best} s"
done
if command -v Rscript > /dev/null && Rscript -e 'library(GPArotation)' > /dev/null 2>&1; then
  Rscript "$here/gparotation_compare.R" "$file"
else
  echo "R with GPArotation is not installed: no comparison"
fi
