#!/usr/bin/env bash
# Builds tarvona and runs the main job on the bundled example data set in
# run/ (which git ignores): tarvona survey -S. Installs cmake, g++ and make
# with apt-get when they are missing and we are root. Extra arguments are
# passed to tarvona after the data set name.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
install_missing ${need[@]+"${need[@]}"}

cmake -S . -B build-example -DCMAKE_BUILD_TYPE=Release -DTARVONA_TESTS=OFF -DTARVONA_COMPANIONS=OFF >/dev/null
cmake --build build-example -j"${JOBS:-2}" --target tarvona >/dev/null
mkdir -p run
cp examples/SURVEY.dat run/
cd run
if [ $# -eq 0 ]; then set -- -S; fi
exec ../build-example/tarvona survey "$@"
