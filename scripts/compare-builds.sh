#!/usr/bin/env bash
# Runs the same analyses with several builds of tarvona and requires the same
# bytes from all of them: every result file and the console transcript (with
# the clock times and the elapsed time masked). The builds differ in
# optimisation level, sanitizers and vector width (a portable x86-64 build
# beside the -march=native one), none of which may change a single bit.
#
# Usage: scripts/compare-builds.sh BUILD_DIR BUILD_DIR [BUILD_DIR...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR BUILD_DIR [BUILD_DIR...]" >&2; exit 2; }
root="$PWD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Data: the bundled survey, a generated factor-model set wide enough for
# every vector kernel, and a small one for a Q-type run (its 300
# observations make a 300 x 300 decomposition).
mkdir -p "$work/data"
cp examples/SURVEY.dat "$work/data/SURVEY.dat"
python3 bench/generate_data.py --observations 3000 --variables 61 --factors 4 --seed 7 "$work/data/WIDE.dat"
python3 bench/generate_data.py --observations 300 --variables 23 --factors 3 --seed 8 --offset 50 \
  "$work/data/OBS.dat"

# Each run: DATA ARGUMENTS...
runs=(
  "SURVEY survey -S -PDS"
  "SURVEY survey -TF -S -H"
  "WIDE wide -S"
  "WIDE wide -TF -S -ES"
  "WIDE wide -TI -S -PDSW"
  "OBS obs -A -S"
)

mask() {
  sed -E 's/^(Analysis (began|ended) ).{24}/\1<time>/; s/^(Elapsed time )[0-9.]+/\1N/'
}

failed=0
for index in "${!runs[@]}"; do
  read -r data arguments <<<"${runs[$index]}"
  reference=""
  same=1
  for build in "$@"; do
    directory="$work/run-$index-$(echo "$build" | tr / _)"
    mkdir -p "$directory"
    cp "$work/data/$data.dat" "$directory/"
    # shellcheck disable=SC2086
    binary="$build/tarvona"
    [[ "$binary" = /* ]] || binary="$root/$binary"
    status=0
    (cd "$directory" && exec "$binary" $arguments) >"$directory/console.txt" 2>&1 || status=$?
    echo "exit $status" >>"$directory/console.txt"
    mask <"$directory/console.txt" >"$directory/console.masked" && rm "$directory/console.txt"
    if [ -z "$reference" ]; then
      reference="$directory"
    elif ! diff -r "$reference" "$directory" >"$work/diff.txt"; then
      echo "DIFFERENT: tarvona $arguments: $1 and $build" >&2
      head -20 "$work/diff.txt" >&2
      same=0
      failed=1
    fi
  done
  [ "$same" = 1 ] && echo "same bytes from $# builds: tarvona $arguments ($(ls "$reference" | wc -l) files)"
done
# The wide data set in three shards through tarvona-moments: every partial
# moments file and the merged .mns, .sig and .cor must be the same bytes in
# every build, and the merged files those of tarvona's own run.
reference=""
same=1
for build in "$@"; do
  moments="$build/tarvona-moments"
  [[ "$moments" = /* ]] || moments="$root/$moments"
  [ -x "$moments" ] || continue
  directory="$work/shards-$(echo "$build" | tr / _)"
  mkdir -p "$directory"
  awk 'NR == 2 { labels = $0; next }
       NR > 2 { i = int((NR - 3) / 1100); if (!(i in seen)) { seen[i] = 1
                  printf "%d 61\n%s\n", (i < 2 ? 1100 : 800), labels > (dir "/part" i ".dat") }
                print > (dir "/part" i ".dat") }' dir="$directory" "$work/data/WIDE.dat"
  for part in 0 1 2; do
    (cd "$directory" && "$moments" "part$part.dat" -o "part$part.tvm" 2>/dev/null)
  done
  (cd "$directory" && "$moments" --merge part2.tvm part0.tvm part1.tvm -o wide 2>/dev/null)
  for extension in mns sig cor; do
    if ! cmp -s "$directory/WIDE.$extension" "$work/run-2-$(echo "$1" | tr / _)/WIDE.$extension"; then
      echo "DIFFERENT: tarvona-moments WIDE.$extension in $build and tarvona wide -S in $1" >&2
      same=0
      failed=1
    fi
  done
  if [ -z "$reference" ]; then
    reference="$directory"
  elif ! diff -r "$reference" "$directory" >"$work/diff.txt"; then
    echo "DIFFERENT: tarvona-moments on three shards: $1 and $build" >&2
    head -20 "$work/diff.txt" >&2
    same=0
    failed=1
  fi
done
[ -n "$reference" ] && [ "$same" = 1 ] && echo "same bytes from every build with tarvona-moments: three shards of WIDE, merged as tarvona writes them"
exit "$failed"
