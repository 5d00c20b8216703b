#!/usr/bin/env bash
# Builds and runs every test: a normal build, an AddressSanitizer + UndefinedBehaviorSanitizer build,
# a ThreadSanitizer build of the concurrency tests, the example host against the installed package,
# and a short run of every fuzz target. Any failure or sanitizer report fails the run.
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

step "example host against the installed package"
rm -rf build/install
cmake --install build/test --prefix build/install >/dev/null
cmake -S Examples/Host -B build/example-host -G Ninja -DCMAKE_PREFIX_PATH="$root/build/install" >/dev/null
cmake --build build/example-host
LD_LIBRARY_PATH="$root/build/install/lib" build/example-host/example-host Examples/Data/MINI_IFC.exp

if [ -f Fuzz/run.sh ]; then
  step "fuzzing (short run of every target)"
  Fuzz/run.sh "${IFC_FUZZ_SECONDS:-30}"
fi
step "all tests passed"
