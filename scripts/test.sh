#!/usr/bin/env bash
# Builds and runs every test: a normal build, an AddressSanitizer + UndefinedBehaviorSanitizer build,
# a ThreadSanitizer build of the concurrency tests, hosts against the installed package (CMake and
# pkg-config, shared and static), the installed tool and Python module, and a short run of every
# fuzz target. Any failure or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh clang libclang-rt-14-dev llvm clang-format

export IFC_DATA_DIR=${IFC_DATA_DIR:-$root/../shared/data}
if [ -n "${CI:-}" ]; then
  export IFC_REQUIRE_DATA=1
  [ -d "$IFC_DATA_DIR/express" ] || { echo "corpus not found at $IFC_DATA_DIR" >&2; exit 1; }
fi
jobs=$(nproc)
step() { printf '\n=== %s\n' "$*"; }

step "formatting"
scripts/format.sh --check

step "normal build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIFC_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIFC_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "ThreadSanitizer (concurrency tests)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIFC_SANITIZE=thread -DIFC_BUILD_TOOL=OFF >/dev/null
mapfile -t tsan_targets < <(ctest --test-dir build/tsan -N -L concurrency | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -L concurrency --output-on-failure -j "$jobs"

step "installed package: CMake host, pkg-config host, the tool from its prefix, the Python module"
prefix=$root/build/install
rm -rf "$prefix" build/example-host build/pc-host
cmake --install build/test --prefix "$prefix" >/dev/null
# Only the public interface is installed: the headers the umbrella header reaches, none of the inside.
for internal in Format/Ifc/Def/Schema/EntityMarks.h Platform/QelAssertCapture.h; do
  [ ! -e "$prefix/include/IfcSchemaPset/$internal" ] || { echo "internal header installed: $internal" >&2; exit 1; }
done
# The host sets no C++ standard and no flag of its own: the package carries them.
cmake -S Examples/Host -B build/example-host -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build build/example-host
build/example-host/example-host Examples/Data/MINI_IFC.exp
mkdir -p build/pc-host
# shellcheck disable=SC2046
g++ Examples/Host/main.cpp -o build/pc-host/example-host \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs IfcSchemaPset)
LD_LIBRARY_PATH="$prefix/lib" build/pc-host/example-host Examples/Data/MINI_IFC.exp
env -u LD_LIBRARY_PATH "$prefix/bin/ifcpset" info Examples/Data/MINI_IFC.exp >/dev/null
"$prefix/bin/ifcpset" --version
[ -s "$prefix/share/man/man1/ifcpset.1" ] || { echo "man page not installed" >&2; exit 1; }
# shellcheck disable=SC1091
bash -c 'source "$1"; COMP_WORDS=(ifcpset ent); COMP_CWORD=1; _ifcpset; [ "${COMPREPLY[*]}" = entity ]' _ \
  "$prefix/share/bash-completion/completions/ifcpset"
[ -s "$prefix/share/zsh/site-functions/_ifcpset" ]
site=$(find "$prefix" -name 'ifcschemapset*.so' -printf '%h\n' | sed -n 1p)
[ -n "$site" ] || { echo "Python module not installed" >&2; exit 1; }
python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' build/test/CMakeCache.txt)
# Any status but 0 fails the run: 1 failed tests, 5 none collected, 2 to 4 interrupted or misused.
PYTHONPATH="$site" IFCPSET="$prefix/bin/ifcpset" "$python" -m pytest -q -p no:cacheprovider Python/tests

step "static library: installs and links, through CMake and pkg-config"
rm -rf build/static build/install-static build/static-host
cmake -S . -B build/static -G Ninja -DCMAKE_BUILD_TYPE= -DBUILD_SHARED_LIBS=OFF -DIFC_BUILD_TESTS=OFF \
  -DIFC_BUILD_TOOL=OFF -DIFC_BUILD_PYTHON=OFF >/dev/null
cmake --build build/static -j "$jobs" --target IfcSchemaPset
cmake --install build/static --prefix "$root/build/install-static" >/dev/null
cmake -S Examples/Host -B build/static-host -G Ninja -DCMAKE_PREFIX_PATH="$root/build/install-static" >/dev/null
cmake --build build/static-host
build/static-host/example-host Examples/Data/MINI_IFC.exp
# shellcheck disable=SC2046
g++ Examples/Host/main.cpp -o build/static-host/pc-host \
  $(PKG_CONFIG_PATH="$root/build/install-static/lib/pkgconfig" pkg-config --static --cflags --libs IfcSchemaPset)
build/static-host/pc-host Examples/Data/MINI_IFC.exp

if [ -f Fuzz/run.sh ]; then
  step "fuzzing (short run of every target)"
  Fuzz/run.sh "${IFC_FUZZ_SECONDS:-30}"
fi
step "all tests passed"
