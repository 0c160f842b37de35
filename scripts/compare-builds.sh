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
exit "$failed"
