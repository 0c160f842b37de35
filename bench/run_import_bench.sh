#!/usr/bin/env bash
# tarvona-import beside pandas.read_csv plus writing the same data set, on
# CSV files of 200,000 and 400,000 rows of 50 variables with an id column
# (made once), and on the same files without the id column: the best of
# three runs' elapsed time and the largest resident memory of any, as GNU
# time reports them. Both tools must write the same data set, byte for byte.
# Usage: bench/run_import_bench.sh BUILD_DIR [DATA_DIR]
# Needs GNU time (/usr/bin/time, Debian package time) and /usr/bin/python3
# with pandas (python3-pandas).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR]}" && pwd)"
data="${2:-$build/bench-data}"
mkdir -p "$data"
cmake --build "$build" -j1 --target tarvona-import
import="$build/tarvona-import"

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

printf '%-8s %-30s %8s %14s\n' rows tool seconds "peak memory"
for rows in 200000 400000; do
  csv="$data/import_${rows}x50.csv"
  [ -f "$csv" ] || /usr/bin/python3 "$here/generate_csv.py" --observations "$rows" --variables 50 --seed 1 "$csv"
  # The same values without the id column: the observations are then
  # labelled O1, O2, ... and the importer keeps no set of ids.
  plain="$data/import_${rows}x50_no_id.csv"
  [ -f "$plain" ] || cut -d, -f2- "$csv" >"$plain"
  work="$(mktemp -d)"
  ( cd "$work"
    read -r t m < <(measure "$import" "$csv" bench --force)
    printf '%-8s %-30s %8s %11s KB\n' "$rows" "tarvona-import" "$t" "$m"
    read -r t m < <(measure "$import" "$plain" plain --force)
    printf '%-8s %-30s %8s %11s KB\n' "$rows" "tarvona-import, no id column" "$t" "$m"
    read -r t m < <(measure /usr/bin/python3 "$here/pandas_import.py" "$csv" PANDAS.dat)
    printf '%-8s %-30s %8s %11s KB\n' "$rows" "pandas read_csv + write" "$t" "$m"
    if cmp -s BENCH.dat PANDAS.dat; then
      echo "         the same data set, byte for byte"
    else
      echo "         the data sets differ"
      exit 1
    fi
  )
  rm -rf "$work"
done
