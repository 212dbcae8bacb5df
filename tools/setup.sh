#!/usr/bin/env bash
# Installs the Debian (or Ubuntu) packages that one use of the project needs,
# those that are missing and no others:
#
#   tools/setup.sh run    build the program and run the example
#   tools/setup.sh test   build the program and the tests, and run every test
#   tools/setup.sh ci     everything .ci/run does
#
# As root it calls apt-get itself, otherwise through sudo; it names what it
# installs first. Where there is no apt-get, it names the packages and stops.
set -euo pipefail

# The packages by purpose; each list adds to the one before it. Add new ones
# here: the Quick start, the tests and CI all take them from these lists.
run_packages=(
  cmake make g++                        # the build (cmake only recommends make)
  man-db                                # man, for the manual page: man ./docs/zelvane.1
)
test_packages=(
  libgtest-dev                          # GoogleTest
  pkg-config libmpfr-dev                # MPFR, the oracle of the sine-cosine tests
  gappa                                 # the proof of the sine-cosine's error bound
  groff-base                            # the manual page check
  strace                                # the read errors injected in the end-to-end tests
)
ci_packages=(
  git                                   # the style check lists the sources with git
  libbenchmark-dev                      # the benchmarks
  libsleef-dev                          # the sine-cosine benchmark's speed reference
  clang libclang-rt-14-dev              # the fuzz targets (libFuzzer)
  llvm                                  # llvm-symbolizer, for readable fuzz and sanitizer traces
  clang-format clang-tidy               # style; clang-tidy brings run-clang-tidy
  g++-mingw-w64-x86-64-posix googletest # the Windows cross build, with GoogleTest from its sources
  wine wine64                           # the Windows tests and recorded runs
  g++-aarch64-linux-gnu                 # the ARM cross build
  g++-s390x-linux-gnu                   # the big-endian cross build
  qemu-user                             # the tests and recorded runs of both cross builds
  dpkg-dev file                         # the Debian package: dpkg-shlibdeps, which needs file
  lintian                               # the Debian package's check
)

usage() {
  echo "usage: $0 run|test|ci" >&2
  exit 2
}

[ $# = 1 ] || usage
case $1 in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  ci) packages=("${run_packages[@]}" "${test_packages[@]}" "${ci_packages[@]}") ;;
  *) usage ;;
esac

if ! command -v apt-get > /dev/null || ! command -v dpkg-query > /dev/null; then
  echo "$0: this system has no apt-get. Install these packages (their Debian names) or their" >&2
  echo "equivalents, then run the command again:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2> /dev/null)" = installed ] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    as_root=()
  elif command -v sudo > /dev/null; then
    as_root=(sudo)
  else
    echo "$0: these packages are missing, and installing them needs root (there is no sudo):" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
  echo "$0: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The presets need CMake 3.25 (Debian 12, Ubuntu 24.04 and newer).
version=$(cmake --version | sed -n '1s/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
read -r major minor <<< "$version"
if [ "${major:-0}" -lt 3 ] || { [ "$major" = 3 ] && [ "${minor:-0}" -lt 25 ]; }; then
  echo "$0: the presets need CMake 3.25 or newer; this system has $(cmake --version | head -n 1)" >&2
  exit 1
fi
