# Sourced by the set-up scripts: install_missing PACKAGE... installs the
# Debian packages named with apt-get when we are root, or stops with a list
# of what is missing otherwise. Does nothing when no package is named.
install_missing() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@"
  else
    echo "missing: $* (install them, or run this as root)" >&2
    exit 1
  fi
}

# The Debian packages the build needs that are missing: the compiler and
# build tools, and the libraries the companions are built on (CLI11, libcsv,
# Eigen, Boost.Math, cairo with fontconfig and a font, nlohmann-json, and
# LBFGSpp, the bounded quasi-Newton search of tarvona-efa). Adds them to the
# array need.
add_missing_build_packages() {
  command -v cmake >/dev/null || need+=(cmake)
  command -v g++ >/dev/null || need+=(g++)
  command -v make >/dev/null || need+=(make)
  [ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
  [ -f /usr/include/csv.h ] || need+=(libcsv-dev)
  [ -f /usr/include/eigen3/Eigen/Core ] || need+=(libeigen3-dev)
  [ -f /usr/include/boost/math/distributions/chi_squared.hpp ] || need+=(libboost-math-dev)
  [ -f /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
  [ -d /usr/share/fonts/truetype/dejavu ] || need+=(fonts-dejavu-core)
  # Figures release fontconfig's caches at exit (clean leak checks).
  [ -f /usr/include/fontconfig/fontconfig.h ] || need+=(libfontconfig-dev)
  [ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
  [ -f /usr/include/LBFGSB.h ] || need+=(liblbfgspp-dev)
  return 0
}
