#!/usr/bin/env bash
# Builds tarvona and its companions and runs the whole workflow on the
# bundled survey in run/ (which git ignores): the platform's CSV export
# becomes a data set (tarvona-import), is checked (tarvona-check), analysed
# by the program (tarvona survey -S, its console printed as ever) and by a
# common-factor model (tarvona-efa), its scales' reliability is computed
# (tarvona-scales), the figures are drawn (tarvona-plot), and everything is
# gathered on one web page (tarvona-report), whose path is the last line.
# Installs the build tools and the companions' libraries with apt-get when
# they are missing and we are root. Extra arguments are passed to tarvona
# after the data set name, in place of -S.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh

need=()
add_missing_build_packages
install_missing ${need[@]+"${need[@]}"}

build=build-example
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVONA_TESTS=OFF -DTARVONA_COMPANIONS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-2}" --target tarvona tarvona-import tarvona-check tarvona-efa tarvona-scales \
  tarvona-plot tarvona-report >/dev/null
tools="$PWD/$build"

mkdir -p run
cp examples/survey_raw.csv run/
cd run
if [ $# -eq 0 ]; then set -- -S; fi

# Runs one step, shown as it would be typed.
step() {
  echo "\$ $*"
  "$tools/$@"
  echo
}

step tarvona-import survey_raw.csv survey --exclude submitted,comment --force
step tarvona-check survey
step tarvona survey "$@"
step tarvona-efa survey
step tarvona-scales survey --from efa
step tarvona-plot survey
"$tools/tarvona-report" survey --force >/dev/null
echo "The whole analysis on one page:"
echo "$PWD/SURVEY.html"
