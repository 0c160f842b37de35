#!/usr/bin/env bash
# Times the polychoric matrix of 10,000 x 50 five-category items: ours as a
# whole process (tarvona_polychoric_once: read, tables, estimates; best of 5,
# its peak memory beside), and R's psych polychoric(correct = 0) and lavaan's
# lavCor, each call alone with the data loaded, with the largest difference
# of their matrices from ours, when Rscript, psych and lavaan are installed.
# Usage: bench/run_polychoric_bench.sh BUILD_DIR [DATA_DIR] [OBSERVATIONS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR] [OBSERVATIONS]}" && pwd)"
data="${2:-$build/bench-data}"
observations="${3:-10000}"
mkdir -p "$data"
cmake --build "$build" -j2 --target tarvona_polychoric_once
file="$data/LIKERT${observations}X50.dat"
[ -f "$file" ] || /usr/bin/python3 "$here/generate_data.py" --observations "$observations" --variables 50 \
  --factors 5 --categories 5 --seed 1 "$file"
ours="$data/LIKERT${observations}X50.poly"
for threads in 1 2; do
  best=""
  for run in 1 2 3 4 5; do
    start=$(date +%s.%N)
    line=$(/usr/bin/time -f "%M" -o "$data/peak" "$build/bench/tarvona_polychoric_once" "$file" "$threads" "$ours")
    end=$(date +%s.%N)
    took=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc)" = 1 ]; then best=$took; fi
  done
  echo "ours, whole process, $threads thread(s): $line: best of 5 runs ${best} s, peak $(cat "$data/peak") KiB"
done
if command -v Rscript > /dev/null && Rscript -e 'library(psych); library(lavaan)' > /dev/null 2>&1; then
  Rscript "$here/polychoric_compare.R" "$file" "$ours"
else
  echo "R with psych and lavaan is not installed: no comparison"
fi
