#!/usr/bin/env bash
# tarvona-moments on a data set in shards against one pass over the whole
# file: the shards' partial moments one after another and two at a time,
# the merge, and tarvona's own run for the same bytes.
# Usage: bench/run_moments_bench.sh BUILD_DIR [OBSERVATIONS] [VARIABLES] [SHARDS]
# BUILD_DIR holds tarvona and tarvona-moments (a Release build).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: $0 BUILD_DIR [OBSERVATIONS] [VARIABLES] [SHARDS]}" && pwd)"
n="${2:-200000}"
p="${3:-50}"
shards="${4:-16}"
work="$build/moments-bench"
mkdir -p "$work"
cd "$work"
if [ ! -f "WHOLE${n}x${p}.dat" ]; then
  /usr/bin/python3 "$here/generate_data.py" --observations "$n" --variables "$p" --seed 1 "WHOLE${n}x${p}.dat"
fi
cp "WHOLE${n}x${p}.dat" WHOLE.dat
rm -f part*.dat part*.tvm
# Shards of n / shards observations (the last takes the rest), each with the
# header and labels of a data set.
awk -v shards="$shards" -v n="$n" -v p="$p" '
  NR == 2 { labels = $0; next }
  NR > 2 {
    per = int(n / shards); i = int((NR - 3) / per); if (i >= shards) i = shards - 1
    if (!(i in seen)) { seen[i] = 1; count = (i == shards - 1) ? n - per * (shards - 1) : per
      printf "%d %d\n%s\n", count, p, labels > sprintf("part%03d.dat", i) }
    print > sprintf("part%03d.dat", i)
  }' WHOLE.dat
bytes=$(du -cb part*.dat | tail -1 | cut -f1)
seconds() { /usr/bin/python3 -c 'import sys, time; print(f"{time.time():.3f}")'; }
moments="$build/tarvona-moments"

start=$(seconds)
"$moments" WHOLE.dat -o whole.tvm 2>/dev/null
one_pass=$(/usr/bin/python3 -c "print(round($(seconds) - $start, 3))")

start=$(seconds)
for f in part*.dat; do "$moments" "$f" -o "${f%.dat}.tvm" 2>/dev/null; done
sequential=$(/usr/bin/python3 -c "print(round($(seconds) - $start, 3))")

rm -f part*.tvm
start=$(seconds)
ls part*.dat | xargs -P 2 -I{} sh -c '"$0" "$1" -o "$(basename "$1" .dat).tvm" 2>/dev/null' "$moments" {}
two_at_once=$(/usr/bin/python3 -c "print(round($(seconds) - $start, 3))")

start=$(seconds)
"$moments" --merge part*.tvm -o merged 2>/dev/null
merge=$(/usr/bin/python3 -c "print(round($(seconds) - $start, 3))")

"$build/tarvona" whole -N1 > /dev/null
for ext in mns sig cor; do cmp "WHOLE.$ext" "MERGED.$ext"; done

megabytes=$(/usr/bin/python3 -c "print(round($bytes / 1e6, 1))")
echo "data: $n x $p, $megabytes MB in $shards shards; threads per process: ${TARVONA_THREADS:-default}"
echo "one pass over the whole file:       $one_pass s ($(/usr/bin/python3 -c "print(round($bytes / 1e6 / $one_pass))") MB/s)"
echo "the shards one after another:       $sequential s ($(/usr/bin/python3 -c "print(round($bytes / 1e6 / $sequential))") MB/s)"
echo "the shards two at a time:           $two_at_once s ($(/usr/bin/python3 -c "print(round($bytes / 1e6 / $two_at_once))") MB/s)"
echo "merging $shards partial files:          $merge s"
echo "MERGED.mns, .sig and .cor: the same bytes as tarvona's run on the whole file"
