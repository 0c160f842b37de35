#!/usr/bin/env bash
# Builds tarvona and its companions and runs every test twice: an optimised
# build, then a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs the build tools and libraries (and groff for the man page test)
# with apt-get when they are missing and we are root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh

need=()
add_missing_build_packages
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The man page test lints docs/tarvona.1 with groff.
command -v groff >/dev/null || need+=(groff-base)
# The companions' tests check numbers against numpy; tarvona-report's page is
# opened in headless Chromium.
/usr/bin/python3 -c "import numpy" 2>/dev/null || need+=(python3-numpy)
[ -x /usr/bin/chromium ] || [ -x /usr/bin/chromium-headless-shell ] || need+=(chromium)
# tarvona-efa's tests compare with scipy.
/usr/bin/python3 -c "import scipy" 2>/dev/null || need+=(python3-scipy)
# The Python package: pybind11, built by pip with setuptools in a venv, tested
# with pytest, pandas and scikit-learn.
[ -f /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev)
/usr/bin/python3 -c "import pybind11" 2>/dev/null || need+=(python3-pybind11)
[ -f "$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_paths()["include"])')/Python.h" ] ||
  need+=(python3-dev)
/usr/bin/python3 -c "import setuptools" 2>/dev/null || need+=(python3-setuptools)
/usr/bin/python3 -c "import pip" 2>/dev/null || need+=(python3-pip)
/usr/bin/python3 -c "import ensurepip" 2>/dev/null || need+=(python3-venv)
/usr/bin/python3 -c "import pandas" 2>/dev/null || need+=(python3-pandas)
/usr/bin/python3 -c "import pytest" 2>/dev/null || need+=(python3-pytest)
/usr/bin/python3 -c "import sklearn" 2>/dev/null || need+=(python3-sklearn)
# tarvona.dask's tests run a LocalCluster of two worker processes.
/usr/bin/python3 -c "import dask.dataframe" 2>/dev/null || need+=(python3-dask)
/usr/bin/python3 -c "import distributed" 2>/dev/null || need+=(python3-distributed)
install_missing ${need[@]+"${need[@]}"}

jobs=${JOBS:-2}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=/usr/bin/python3
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure

# The Python package from the same build tree (its libraries are not built
# twice), installed into a venv over Debian's packages and tested there.
/usr/bin/python3 -m venv --system-site-packages build/python-venv
TARVONA_BUILD_DIR="$PWD/build" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
  build/python-venv/bin/python -m pip install --no-build-isolation --no-index --quiet ./python
# pytest exits 5 when it collected no test: that is a failure too.
status=0
TARVONA_BIN_DIR="$PWD/build" build/python-venv/bin/python -m pytest -q python/tests || status=$?
[ "$status" = 0 ] || { echo "pytest failed (exit $status)" >&2; exit 1; }

# The R package from the same build tree (its configure script links the
# libraries built above), installed into a library under build/ and tested
# with testthat against psych. Debian's R packages without their
# recommendations: psych's alone pull in hundreds.
need=()
command -v Rscript >/dev/null || need+=(r-base-core)
r_has() { command -v Rscript >/dev/null && Rscript -e "quit(status = !requireNamespace('$1', quietly = TRUE))" 2>/dev/null; }
r_has Rcpp || need+=(r-cran-rcpp)
r_has psych || need+=(r-cran-psych)
r_has GPArotation || need+=(r-cran-gparotation)
r_has testthat || need+=(r-cran-testthat)
[ ${#need[@]} = 0 ] || install_missing --no-install-recommends "${need[@]}"
mkdir -p build/r-library
TARVONA_BUILD_DIR="$PWD/build" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" R CMD INSTALL --library=build/r-library r
(cd r/tests && R_LIBS="$PWD/../../build/r-library" Rscript -e \
  'testthat::test_dir("testthat", package = "tarvona", load_package = "installed", stop_on_failure = TRUE)')

# The sanitizer builds compile at -O1 with line tables only: the checks are
# the same, the reports still name file and line, and the compiler takes
# half the time it takes at -O2 -g.
debug_flags="-O1 -g1 -DNDEBUG"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$debug_flags" \
  -DTARVONA_SANITIZE=ON -DTARVONA_PYTHON=OFF
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -j"$jobs" --output-on-failure

# The same analyses from the optimised build, the sanitizer build and a
# portable build without -march=native must give the same bytes.
command -v python3 >/dev/null || install_missing python3
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DTARVONA_NATIVE=OFF -DTARVONA_TESTS=OFF
cmake --build build-portable -j"$jobs" --target tarvona
scripts/compare-builds.sh build build-sanitize build-portable

# The libFuzzer targets (clang, both sanitizers): build them, replay the seed
# corpus, then fuzz each target briefly. Long runs are done by hand, e.g.
#   build-fuzz/tests/fuzz/fuzz_run -max_total_time=600 -rss_limit_mb=2048 -timeout=10 -max_len=8192 CORPUS_DIR
need=()
command -v clang++ >/dev/null || need+=(clang)
clang_runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
[ -f "$clang_runtime" ] || need+=(libclang-rt-14-dev)
install_missing ${need[@]+"${need[@]}"}
fuzz_targets=(fuzz_matrix_file fuzz_run fuzz_report fuzz_import fuzz_efa_correlations fuzz_scale_keys
  fuzz_partial_moments fuzz_polychoric)
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$debug_flags" -DTARVONA_FUZZ=ON -DTARVONA_TESTS=OFF -DTARVONA_PYTHON=OFF
cmake --build build-fuzz -j"$jobs" --target "${fuzz_targets[@]}"
# A fixed seed and a fixed number of runs keep this part repeatable.
fuzz_runs=${FUZZ_RUNS:-10000}
# The targets work in a private directory of their own, so every path handed
# to them is absolute.
for target in "${fuzz_targets[@]}"; do
  scratch=$(mktemp -d)
  corpus="$PWD/tests/fuzz/corpus/$target"
  build-fuzz/tests/fuzz/$target -runs=0 -rss_limit_mb=2048 -timeout=10 "$corpus"
  build-fuzz/tests/fuzz/$target -seed=1 -runs="$fuzz_runs" -rss_limit_mb=2048 -timeout=10 -max_len=8192 \
    -artifact_prefix="$scratch/" "$scratch" "$corpus"
  rm -rf "$scratch"
done
