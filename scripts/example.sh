#!/usr/bin/env bash
# Builds the library and the ifcpset tool in release mode and runs the tool on the example data in
# Examples/Data: a small schema, its ifcXML configuration and a few definition files, some of them
# with deliberate errors (unknown elements, classes the schema lacks, a malformed draft, a duplicate).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DIFC_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
tool=build/release/Tools/ifcpset/ifcpset
data=Examples/Data
# Soft assertions go to standard error; they are shown in the flow of the output.
run() { printf '\n$ ifcpset %s\n' "$*"; "$tool" "$@" 2>&1 || printf '(exit status %s)\n' "$?"; }
run info "$data/MINI_IFC.exp"
run entity "$data/MINI_IFC.exp" IfcWall
run type "$data/MINI_IFC.exp" IfcPositiveLengthMeasure
run check "$data/MINI_IFC.exp" "$data/psd"
run lint "$data/MINI_IFC.exp" "$data/psd"
run sets "$data/MINI_IFC.exp" --defs "$data/psd" IfcWall
run property "$data/MINI_IFC.exp" --defs "$data/psd" Pset_WallCommon.IsExternal
run xmlconfig "$data/MINI_IFC.exp" "$data/MINI_IFC_config.xml"
run export "$data/MINI_IFC.exp" --defs "$data/psd" --out build/example-export --quiet
