#!/usr/bin/env bash
# Builds the library and the ifcpset tool in release mode and runs the tool on the example data in
# Examples/Data: a small schema and a few definition files, two of them with deliberate errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DIFC_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
tool=build/release/Tools/ifcpset/ifcpset
data=Examples/Data
run() { printf '\n$ ifcpset %s\n' "$*"; "$tool" "$@" || true; }
run info "$data/MINI_IFC.exp"
run entity "$data/MINI_IFC.exp" IfcWall
run check "$data/MINI_IFC.exp" "$data/psd"
run sets "$data/MINI_IFC.exp" --defs "$data/psd" IfcWall
run property "$data/MINI_IFC.exp" --defs "$data/psd" Pset_WallCommon.IsExternal
