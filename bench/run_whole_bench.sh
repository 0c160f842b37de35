#!/usr/bin/env bash
# Whole-run benchmark: times complete tarvona runs on generated factor-model
# data beside `cat FILE > /dev/null`, the parse-only floor (tarvona_parse_only:
# the program's own reader and number converter, nothing else), numpy and R,
# all in the same run. Repetitions are interleaved, so load on the machine
# falls on every command alike. For each command it prints the median wall
# time, the ratio to the parse-only median of the same file, the median CPU
# time (user + system, less disturbed by other load than wall time) with its
# ratio, and the largest peak resident memory (/usr/bin/time).
#
# Usage: bench/run_whole_bench.sh BUILD_DIR [DATA_DIR] [REPETITIONS]
# BUILD_DIR must be a Release build configured with -DTARVONA_BENCH=ON.
# Set TARVONA_BENCH_SKIP_COMPARE=1 to leave out numpy and R.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [DATA_DIR] [REPETITIONS]}" && pwd)"
data="${2:-$build/bench-data}"
repetitions="${3:-5}"
mkdir -p "$data"
data="$(cd "$data" && pwd)"
cmake --build "$build" -j1 --target tarvona tarvona_parse_only >/dev/null
tarvona="$build/tarvona"
parse="$build/bench/tarvona_parse_only"
python=/usr/bin/python3

# Data sets: NAME OBSERVATIONS VARIABLES. Names are upper case because
# tarvona upper-cases its arguments.
# W200000X20 has the width of W1000000X20: peak memory must not grow with
# the number of observations.
sets=("W200000X50 200000 50" "W1000000X20 1000000 20" "W200000X20 200000 20" "W5000X400 5000 400"
  "Q1000X50 1000 50")
for entry in "${sets[@]}"; do
  read -r name rows cols <<<"$entry"
  if [ ! -f "$data/$name.dat" ]; then
    "$python" "$here/generate_data.py" --observations "$rows" --variables "$cols" --seed 1 "$data/$name.dat"
  fi
  mkdir -p "$data/run-$name"
  ln -sf "$data/$name.dat" "$data/run-$name/$name.dat"
done

compare=1
[ "${TARVONA_BENCH_SKIP_COMPARE:-0}" = 1 ] && compare=0
have_r=0
if [ "$compare" = 1 ] && command -v Rscript >/dev/null &&
  Rscript -e 'library(psych); library(data.table)' >/dev/null 2>&1; then
  have_r=1
fi

# Commands: SET|LABEL|COMMAND (run inside run-SET).
commands=()
add() { commands+=("$1|$2|$3"); }
for name in W200000X50 W1000000X20 W5000X400; do
  add "$name" "cat" "cat $name.dat"
  add "$name" "parse-only" "$parse $name.dat"
  add "$name" "tarvona -R -S (P)" "$tarvona $name -R -S"
  add "$name" "tarvona -TF -R -S" "$tarvona $name -TF -R -S"
  add "$name" "tarvona -TI -R -S" "$tarvona $name -TI -R -S"
done
add W200000X50 "tarvona -S -PDS (P)" "$tarvona W200000X50 -S -PDS"
if [ "$compare" = 1 ]; then
  add W200000X50 "numpy" "$python $here/numpy_compare.py W200000X50.dat ."
  if [ "$have_r" = 1 ]; then
    # As many factors as the -S -PDS run just before kept (its .uel).
    add W200000X50 "R psych" "Rscript $here/r_compare.R W200000X50.dat . \$(awk 'NR == 1 { print \$2 }' W200000X50.uel)"
  fi
fi
add W200000X20 "parse-only" "$parse W200000X20.dat"
add W200000X20 "tarvona -R -S (P)" "$tarvona W200000X20 -R -S"
add Q1000X50 "cat" "cat Q1000X50.dat"
add Q1000X50 "parse-only" "$parse Q1000X50.dat"
add Q1000X50 "tarvona -Q -R -S (P)" "$tarvona Q1000X50 -Q -R -S"

load_start="$(cut -d' ' -f1-3 /proc/loadavg)"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for ((repetition = 1; repetition <= repetitions; ++repetition)); do
  for index in "${!commands[@]}"; do
    IFS='|' read -r set label command <<<"${commands[$index]}"
    cd "$data/run-$set"
    start=$(date +%s%N)
    if ! /usr/bin/time -f '%M %U %S' -o "$data/rss" bash -c "$command" >/dev/null 2>"$data/stderr"; then
      echo "failed: $label on $set" >&2
      cat "$data/stderr" >&2
      exit 1
    fi
    end=$(date +%s%N)
    read -r rss user system <<<"$(tail -n 1 "$data/rss")"
    echo "$index $(((end - start) / 1000)) $rss $(awk -v u="$user" -v s="$system" 'BEGIN { print (u + s) * 1e6 }')" \
      >>"$results"
  done
done

printf '%s, %s repetitions, load average at the start %s, at the end %s\n' "$(date -u)" "$repetitions" \
  "$load_start" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-22s %10s %8s %9s %8s %10s\n' "data" "command" "median s" "x parse" "CPU s" "x parse" "peak MiB"
median_of() {
  awk -v i="$1" -v f="$2" '$1 == i { print $f }' "$results" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
declare -A parse_wall parse_cpu
walls=()
cpus=()
peaks=()
for index in "${!commands[@]}"; do
  IFS='|' read -r set label command <<<"${commands[$index]}"
  walls[$index]=$(median_of "$index" 2)
  cpus[$index]=$(median_of "$index" 4)
  peaks[$index]=$(awk -v i="$index" '$1 == i && $3 > m { m = $3 } END { print m }' "$results")
  if [ "$label" = "parse-only" ]; then
    parse_wall[$set]=${walls[$index]}
    parse_cpu[$set]=${cpus[$index]}
  fi
done
for index in "${!commands[@]}"; do
  IFS='|' read -r set label command <<<"${commands[$index]}"
  awk -v set="$set" -v label="$label" -v wall="${walls[$index]}" -v pw="${parse_wall[$set]}" \
    -v cpu="${cpus[$index]}" -v pc="${parse_cpu[$set]}" -v peak="${peaks[$index]}" \
    'BEGIN { printf "%-12s %-22s %10.3f %8.2f %9.3f %8.2f %10.1f\n", set, label, wall / 1e6, wall / pw,
             cpu / 1e6, (pc > 0 ? cpu / pc : 0), peak / 1024 }'
done
[ "$compare" = 1 ] && [ "$have_r" = 0 ] && echo "R with psych and data.table not found: R left out"
exit 0
