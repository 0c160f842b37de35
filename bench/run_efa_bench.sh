#!/usr/bin/env bash
# Times whole runs of tarvona-efa on generated data of 10,000 x 200 with 10
# factors (minres and ml, both rotated by oblimin), their peak memory beside
# a run on twice the observations (it must stay flat), and R's psych::fa on
# the same data when Rscript with psych and GPArotation is installed (the
# call alone, after the data are read).
# Usage: bench/run_efa_bench.sh BUILD_DIR [DATA_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data}"
mkdir -p "$data"
cmake --build "$build" -j2 --target tarvona-efa
for n in 10000 20000; do
  file="$data/EFA${n}X200.dat"
  if [ ! -f "$file" ]; then
    /usr/bin/python3 "$here/generate_data.py" --observations "$n" --variables 200 --factors 10 --seed 1 "$file"
  fi
done
cd "$data"
for method in minres ml; do
  # Elapsed and processor (user + system) seconds of each run; on a busy
  # machine the processor time is the fairer figure.
  for run in 1 2 3; do
    /usr/bin/time -f "%e %U %S" "$build/tarvona-efa" efa10000x200 -n 10 --method "$method" --rotate oblimin \
      2>&1 >/dev/null | tail -1
  done | sort -n | head -1 | {
    read -r elapsed user system
    echo "tarvona-efa efa10000x200 -n 10 --method $method --rotate oblimin: best of 3 runs ${elapsed} s" \
      "elapsed, $(echo "$user + $system" | bc) s processor"
  }
  for n in 10000 20000; do
    peak=$(/usr/bin/time -f %M "$build/tarvona-efa" "efa${n}x200" -n 10 --method "$method" 2>&1 >/dev/null | tail -1)
    echo "  peak memory with $n observations: ${peak} KiB"
  done
done
if command -v Rscript > /dev/null && Rscript -e 'library(psych); library(GPArotation)' > /dev/null 2>&1; then
  Rscript "$here/psych_fa_compare.R" "$data/EFA10000X200.dat"
else
  echo "R with psych and GPArotation is not installed: no comparison with psych::fa"
fi
