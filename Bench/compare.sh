#!/usr/bin/env bash
# Builds in release mode (build/bench) and prints, in one run: every benchmark case beside its floor as a
# ratio, then whole-process medians and peak memory of ifcpset on the real files.
# Usage: Bench/compare.sh [repetitions]   (IFC_DATA_DIR names the corpus, default ../shared/data)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh hyperfine time jq

export IFC_DATA_DIR=${IFC_DATA_DIR:-$root/../shared/data}
data=$IFC_DATA_DIR
[ -d "$data/express" ] || { echo "corpus not found at $data" >&2; exit 1; }
reps=${1:-5}
build=build/bench
out=$build/results
mkdir -p "$out"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DIFC_BUILD_BENCH=ON -DIFC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null

echo "== in-process (Google Benchmark, median of $reps repetitions)"
# Repetitions interleaved across cases, so that a change in the machine's load hits case and floor alike.
"$build/Bench/ifc-bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/bench.json" --benchmark_out_format=json | grep -E '_median|^-|^Benchmark' || true

# Median of one case: field (real_time unless named) in the case's own unit, or a counter.
median() { jq -r --arg n "$1" --arg f "${2:-real_time}" \
  '.benchmarks[] | select(.run_name == $n and .aggregate_name == "median") | .[$f]' "$out/bench.json"; }
unit() { jq -r --arg n "$1" \
  '.benchmarks[] | select(.run_name == $n and .aggregate_name == "median") | .time_unit' "$out/bench.json"; }

echo
echo "== each case beside its floor (medians)"
printf '%-38s %12s %-36s %12s %8s %s\n' case time floor time ratio goal
pair() { # case floor goal
  local a b
  a=$(median "$1"); b=$(median "$2")
  printf '%-38s %10.3f%-2s %-36s %10.3f%-2s %8.2f %s\n' "$1" "$a" "$(unit "$1")" "$2" "$b" "$(unit "$2")" \
    "$(echo "$a $b" | awk '{print $1 / $2}')" "$3"
}
for s in IFC2X3 IFC4 IFC4X3_ADD2; do
  goal=""; [ $s = IFC4X3_ADD2 ] && goal="<= 8"
  pair "SchemaLoad/$s" "SchemaGetlineFloor/$s" "$goal"
done
for s in IFC2X3 IFC4 IFC4X3_ADD2; do
  pair "SchemaWhereRules/$s" "SchemaGetlineFloor/$s" "(rules alone)"
done
# The constructor reads, resolves and parses in one go; what is not rule parsing is the rest.
for s in IFC2X3 IFC4 IFC4X3_ADD2; do
  rest=$(echo "$(median "SchemaLoad/$s") $(median "SchemaWhereRules/$s")" | awk '{print $1 - $2}')
  printf '%-38s %10.3f%-2s %-36s %10.3f%-2s %8.2f %s\n' "reading+resolution/$s" "$rest" ms \
    "SchemaGetlineFloor/$s" "$(median "SchemaGetlineFloor/$s")" ms \
    "$(echo "$rest $(median "SchemaGetlineFloor/$s")" | awk '{print $1 / $2}')" "(load minus rules)"
done
# Freeing per declaration at eight times the declarations against once.
freeOne=$(median SchemaFree/x1 per_declaration)
freeEight=$(median SchemaFree/x8 per_declaration)
printf '%-38s %10.1f%-2s %-36s %10.1f%-2s %8.2f %s\n' "SchemaFree/x8 per declaration" \
  "$(echo "$freeEight" | awk '{print $1 * 1e9}')" ns "SchemaFree/x1 per declaration" \
  "$(echo "$freeOne" | awk '{print $1 * 1e9}')" ns "$(echo "$freeEight $freeOne" | awk '{print $1 / $2}')" "<= 1.2"
pair DefinitionsCollect/IFC4/disk DefinitionsPugixmlFloor/IFC4/disk "<= 1.3"
pair DefinitionsCollect/IFC4/memory DefinitionsPugixmlFloor/IFC4/memory "<= 1.3"
# The Python module over the same library: what the binding adds to a load.
pymodule=$(find "$build/Python" -name 'ifcschemapset*.so' -printf '%h\n' 2>/dev/null | sed -n 1p)
if [ -n "$pymodule" ]; then
  python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
  py=$(PYTHONPATH="$pymodule" "$python" Bench/python_load.py "$data/express/IFC4.exp" "$reps")
  printf '%-38s %10.3f%-2s %-36s %10.3f%-2s %8.2f %s\n' "python load_schema/IFC4" "$py" ms \
    "SchemaLoad/IFC4" "$(median SchemaLoad/IFC4)" "$(unit SchemaLoad/IFC4)" \
    "$(echo "$py $(median SchemaLoad/IFC4)" | awk '{print $1 / $2}')" "(binding over the C++ load)"
fi

echo
echo "== per query and memory (medians)"
per() { # case counter label goal
  printf '%-38s %10.1f ns %-14s %s\n' "$1" "$(median "$1" "$2" | awk '{print $1 * 1e9}')" "$3" "$4"
}
per SetsAllToEntity/IFC4 per_entity "per entity" "< 1000 ns"
per ApplicableSets/IFC4 per_entity "per entity" "< 1000 ns"
per FindPropertyTypeName/IFC4 per_name "per name" "< 1000 ns"
per ObjectFromName/IFC4 per_name "per name" "< 100 ns"
printf '%-38s %10.2f MB %-14s %s\n' "SchemaLoad/IFC4X3_ADD2" "$(median SchemaLoad/IFC4X3_ADD2 model_MB)" \
  "model on heap (10^6 bytes)" "< 8 MB"

echo
echo "== whole process (hyperfine medians; peak memory: GNU time %M, median of $reps runs)"
tool=$build/Tools/ifcpset/ifcpset
peak() { # command...: median peak resident set in MiB over $reps runs (%M counts KiB)
  for _ in $(seq "$reps"); do { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1; done |
    sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)] / 1024}'
}
declare -A wholeMs
whole() { # key label goal command...
  local key=$1 label=$2 goal=$3 ms mib
  shift 3
  local rc=0
  "$@" >/dev/null 2>&1 || rc=$?
  if [ "$rc" -gt 1 ]; then
    printf '%-52s not available (exit status other than 0 or 1)\n' "$label"
    return
  fi
  hyperfine -N -i --warmup 3 --runs $((reps * 4)) --export-json "$out/whole.json" "$*" >/dev/null 2>&1
  ms=$(jq -r '.results[0].median * 1000' "$out/whole.json")
  mib=$(peak "$@")
  wholeMs[$key]=$ms
  printf '%-52s %8.2f ms %8.1f MiB peak  %s\n' "$label" "$ms" "$mib" "$goal"
}
ratio() { # label case floor goal
  if [ -n "${wholeMs[$2]:-}" ] && [ -n "${wholeMs[$3]:-}" ]; then
    printf '%-52s %8.2f    %s\n' "$1" "$(echo "${wholeMs[$2]} ${wholeMs[$3]}" | awk '{print $1 / $2}')" "$4"
  fi
}
floors=$build/Bench
if [ -x "$tool" ]; then
  whole true "empty process (/bin/true)" "" /bin/true
  whole version "ifcpset --version (start-up)" "" "$tool" --version
  whole getline "getline-only process over IFC4X3_ADD2.exp" "(floor)" \
    "$floors/ifc-getline-floor" "$data/express/IFC4X3_ADD2.exp"
  whole info "ifcpset info IFC4X3_ADD2.exp" "< 10 ms, < 20 MiB" "$tool" info "$data/express/IFC4X3_ADD2.exp"
  whole pugixml "pugixml-only process over psd/IFC4" "(floor)" "$floors/ifc-pugixml-floor" "$data/psd/IFC4"
  whole check "ifcpset check IFC4.exp psd/IFC4 ($(nproc) cores)" "< 40 ms" \
    "$tool" check "$data/express/IFC4.exp" "$data/psd/IFC4"
  whole check1 "ifcpset check -j 1 IFC4.exp psd/IFC4" "" \
    "$tool" check -j 1 "$data/express/IFC4.exp" "$data/psd/IFC4"
  echo
  echo "== whole process beside its floor (ratio of the medians)"
  ratio "info IFC4X3_ADD2 / getline-only process" info getline "<= 3"
  ratio "check IFC4 / pugixml-only process" check pugixml "<= 1.5 (at least 4 cores)"
  ratio "check -j 1 IFC4 / pugixml-only process" check1 pugixml "(one thread)"
else
  echo "ifcpset was not built"
fi
