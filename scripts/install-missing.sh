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
