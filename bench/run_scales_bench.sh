#!/usr/bin/env bash
# tarvona-scales on 200,000 and 400,000 observations of 50 items in 5 scales
# of 10 (two reversed items each), with the scale scores written: the best
# of three runs' elapsed time and the largest resident memory, as GNU time
# reports them. When R with psych is installed, psych::scoreItems plus
# psych::alpha of each scale on the 200,000 observations already in R's
# memory (the calls alone, without reading the file).
# Usage: bench/run_scales_bench.sh BUILD_DIR [DATA_DIR]
# Needs GNU time (/usr/bin/time, Debian package time) and /usr/bin/python3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data}"
mkdir -p "$data"
cmake --build "$build" -j2 --target tarvona-scales
scales="$build/tarvona-scales"

# Items v1, v6, v11, ... load on the first factor, v2, v7, ... on the
# second, and so on (generate_data.py's layout); the last two items of each
# scale are keyed reversed.
keys="$data/scales50.keys"
: >"$keys"
for s in 1 2 3 4 5; do
  line="S$s:"
  for i in 0 1 2 3 4 5 6 7 8 9; do
    item="v$((s + 5 * i))"
    if [ "$i" -ge 8 ]; then item="-$item"; fi
    line="$line $item"
  done
  echo "$line" >>"$keys"
done

# Prints "seconds peak_kb" of the best of three runs of the command.
measure() {
  local best_time="" best_memory=0 report
  report="$(mktemp)"
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$report" "$@" >/dev/null 2>&1
    read -r seconds memory <"$report"
    if [ -z "$best_time" ] || awk "BEGIN{exit !($seconds < $best_time)}"; then best_time=$seconds; fi
    if [ "$memory" -gt "$best_memory" ]; then best_memory=$memory; fi
  done
  rm -f "$report"
  echo "$best_time $best_memory"
}

printf '%-8s %-36s %8s %14s\n' rows tool seconds "peak memory"
for rows in 200000 400000; do
  file="$data/SCALES${rows}.dat"
  [ -f "$file" ] || /usr/bin/python3 "$here/generate_data.py" --observations "$rows" --variables 50 --factors 5 \
    --seed 1 "$file"
  work="$(mktemp -d)"
  ln -s "$file" "$work/SCALES${rows}.dat"
  ( cd "$work"
    read -r t m < <(measure "$scales" "scales${rows}" --keys "$keys" --scores)
    printf '%-8s %-36s %8s %11s KB\n' "$rows" "tarvona-scales --scores" "$t" "$m"
    read -r t m < <(measure "$scales" "scales${rows}" --keys "$keys")
    printf '%-8s %-36s %8s %11s KB\n' "$rows" "tarvona-scales (no scores)" "$t" "$m" )
  rm -rf "$work"
done

if command -v Rscript >/dev/null && Rscript -e 'library(psych)' >/dev/null 2>&1; then
  Rscript -e "x <- as.matrix(read.table('$data/SCALES200000.dat', skip = 2, row.names = 1));
              colnames(x) <- paste0('v', 1:50);
              keys <- lapply(1:5, function(s) { items <- paste0('v', s + 5 * (0:9));
                                                 items[9:10] <- paste0('-', items[9:10]); items });
              names(keys) <- paste0('S', 1:5);
              t <- system.time({ scored <- psych::scoreItems(keys, x);
                                 for (k in keys) psych::alpha(x[, sub('-', '', k)], keys = grep('-', k, value = TRUE)
                                                                                            |> sub(pattern = '-', replacement = '')) });
              cat('psych scoreItems + alpha of 5 scales, 200000 rows (calls alone):', t[['elapsed']], 's\n')"
else
  echo "R with psych is not installed: no comparison with psych::scoreItems and alpha"
fi
