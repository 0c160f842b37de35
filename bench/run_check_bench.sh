#!/usr/bin/env bash
# Times tarvona-check's parallel analysis (1000 iterations on 2500 x 25) by
# Wishart draws and by plain simulation on 1 and 2 threads, then whole runs
# of tarvona-check on a generated 2500 x 25 data set, and R's psych
# fa.parallel at the same settings when Rscript and psych are installed.
# Usage: bench/run_check_bench.sh BUILD_DIR [DATA_DIR]
# BUILD_DIR must be configured with -DTARVONA_BENCH=ON.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data}"
mkdir -p "$data"
cmake --build "$build" -j2 --target tarvona_check_bench tarvona-check
file="$data/CHECK2500X25.dat"
if [ ! -f "$file" ]; then
  /usr/bin/python3 "$here/generate_data.py" --observations 2500 --variables 25 --factors 4 --seed 1 "$file"
fi
"$build/bench/tarvona_check_bench"
cd "$data"
for threads in 1 2; do
  best=""
  for run in 1 2 3 4 5; do
    start=$(date +%s.%N)
    "$build/tarvona-check" check2500x25 --threads "$threads" > /dev/null
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  echo "tarvona-check check2500x25 --threads $threads: best of 5 runs ${best} s"
done
if command -v Rscript > /dev/null && Rscript -e 'library(psych)' > /dev/null 2>&1; then
  Rscript -e "x <- as.matrix(read.table('$file', skip = 2)[, -1]);
              t <- system.time(psych::fa.parallel(x, n.iter = 1000, quant = 0.95, SMC = TRUE, plot = FALSE));
              cat('psych fa.parallel, 1000 iterations:', t[['elapsed']], 's\n')"
else
  echo "R with psych is not installed: no comparison with fa.parallel"
fi
