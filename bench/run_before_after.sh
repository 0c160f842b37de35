#!/usr/bin/env bash
# Times two builds of tarvona against each other and against numpy on the
# data sets of the exact-moments work, interleaved: 200,000 x 50 decimals
# (-R -S, and numpy's whole -R -S analysis, bench/numpy_compare.py), the same
# as Likert items 1 to 7, 5,000 x 400 (a type P run, and numpy's loadtxt +
# corrcoef + eigh) and 401 x 400 (a type P run, and numpy's eigh alone of
# the run's correlation matrix). Each command runs REPETITIONS times; it
# prints the median wall and CPU seconds (user + system) and the largest
# peak memory, and checks that both builds wrote the same bytes.
#
# Usage: bench/run_before_after.sh OLD_TARVONA NEW_TARVONA [DATA_DIR] [REPETITIONS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
old="$(realpath "${1:?usage: $0 OLD_TARVONA NEW_TARVONA [DATA_DIR] [REPETITIONS]}")"
new="$(realpath "${2:?usage: $0 OLD_TARVONA NEW_TARVONA [DATA_DIR] [REPETITIONS]}")"
data="${3:-bench-data}"
repetitions="${4:-3}"
python=/usr/bin/python3
mkdir -p "$data"
data="$(cd "$data" && pwd)"
for entry in "W200000X50 200000 50" "W5000X400 5000 400" "P401X400 401 400"; do
  read -r name rows cols <<<"$entry"
  [ -f "$data/$name.dat" ] || "$python" "$here/generate_data.py" --observations "$rows" --variables "$cols" --seed 1 \
    "$data/$name.dat"
done
# Likert items: each value v of W200000X50 as min(7, max(1, floor(1.5 v + 4.5))).
[ -f "$data/L200000X50.dat" ] || awk 'NR <= 2 { print; next } { printf "%s", $1
  for (i = 2; i <= NF; ++i) { v = int($i * 1.5 + 4.5); if ($i * 1.5 + 4.5 < 0) v = 0; v = v < 1 ? 1 : v > 7 ? 7 : v; printf " %d", v }
  printf "\n" }' "$data/W200000X50.dat" >"$data/L200000X50.dat"

commands=()
add() { commands+=("$1|$2|$3"); }
for name in W200000X50 L200000X50; do
  add "$name" "old -R -S" "$old $name -R -S"
  add "$name" "new -R -S" "$new $name -R -S"
done
add W200000X50 "numpy -R -S" "$python $here/numpy_compare.py W200000X50.dat ."
for name in W5000X400 P401X400; do
  add "$name" "old" "$old $name"
  add "$name" "new" "$new $name"
done
add W5000X400 "numpy loadtxt+corrcoef+eigh" "$python -c 'import numpy; x = numpy.loadtxt(\"W5000X400.dat\", skiprows=2, usecols=range(1, 401)); numpy.linalg.eigh(numpy.corrcoef(x, rowvar=False))'"
add P401X400 "numpy eigh of the .cor" "$python -c 'import numpy; import time; x = numpy.loadtxt(\"P401X400.dat\", skiprows=2, usecols=range(1, 401)); r = numpy.corrcoef(x, rowvar=False); t = time.process_time(); numpy.linalg.eigh(r); print(time.process_time() - t)'"

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for ((repetition = 1; repetition <= repetitions; ++repetition)); do
  for index in "${!commands[@]}"; do
    IFS='|' read -r set label command <<<"${commands[$index]}"
    dir="$data/run-$set-${label%% *}"
    mkdir -p "$dir"
    ln -sf "$data/$set.dat" "$dir/$set.dat"
    cd "$dir"
    start=$(date +%s%N)
    /usr/bin/time -f '%M %U %S' -o "$data/rss" bash -c "$command" >"$data/stdout" 2>/dev/null
    end=$(date +%s%N)
    read -r rss user system <<<"$(tail -n 1 "$data/rss")"
    extra=$(tail -n 1 "$data/stdout")
    echo "$index $(((end - start) / 1000)) $rss $(awk -v u="$user" -v s="$system" 'BEGIN { print (u + s) * 1e6 }') $extra" >>"$results"
  done
done
median_of() {
  awk -v i="$1" -v f="$2" '$1 == i { print $f }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.6f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%s, %s repetitions, load average %s\n' "$(date -u)" "$repetitions" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %-30s %9s %9s %9s\n' data command "wall s" "CPU s" "peak MiB"
for index in "${!commands[@]}"; do
  IFS='|' read -r set label command <<<"${commands[$index]}"
  printf '%-12s %-30s %9.3f %9.3f %9.1f' "$set" "$label" "$(awk -v t="$(median_of "$index" 2)" 'BEGIN { print t / 1e6 }')" \
    "$(awk -v t="$(median_of "$index" 4)" 'BEGIN { print t / 1e6 }')" \
    "$(awk -v i="$index" '$1 == i && $3 > m { m = $3 } END { print m / 1024 }' "$results")"
  [[ "$label" == "numpy eigh"* ]] && printf '   (eigh alone: %.3f CPU s)' "$(median_of "$index" 5)"
  printf '\n'
done
for set in W200000X50 L200000X50 W5000X400 P401X400; do
  for file in "$data/run-$set-old"/*; do
    name="$(basename "$file")"
    [ "$name" = "$set.dat" ] && continue
    cmp -s "$file" "$data/run-$set-new/$name" || echo "different bytes: $set $name"
  done
done
