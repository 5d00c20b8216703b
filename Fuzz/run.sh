#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz and runs each for SECONDS seconds; fails on any crash,
# leak, timeout or runaway allocation. Usage: Fuzz/run.sh SECONDS [TARGET...]
# Targets: schema where pset qto xmlconfig propertyname ids lint (default: all that are built).
# Environment: IFC_DATA_DIR (corpus, default ../shared/data), IFC_FUZZ_JOBS (targets run at once,
# default: the number of cores), IFC_FUZZ_FLAGS (extra libFuzzer flags, e.g. -workers=4 -jobs=4),
# IFC_FUZZ_MERGE=1 (after a passing run, rewrite Fuzz/corpus/<target>, minimised with -merge=1, from
# the kept corpus and what the run found; commit it so that later runs start from there).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:?usage: Fuzz/run.sh SECONDS [TARGET...]}
shift
data=${IFC_DATA_DIR:-$root/../shared/data}
build=$root/build/fuzz
jobs=${IFC_FUZZ_JOBS:-$(nproc)}

# The targets read their schema and seeds from the corpus: without it they are skipped, as the
# corpus tests are, unless the run requires the corpus.
if [ ! -d "$data/express" ]; then
  echo "corpus not found at $data (set IFC_DATA_DIR)" >&2
  [ -n "${CI:-}${IFC_REQUIRE_DATA:-}" ] && exit 1
  echo "fuzzing skipped" >&2
  exit 0
fi
export IFC_DATA_DIR=$data

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DIFC_SANITIZE=address,undefined -DIFC_BUILD_FUZZ=ON -DIFC_BUILD_TESTS=OFF -DIFC_BUILD_TOOL=OFF \
  -DIFC_FUZZ_DATA_DIR="$data" >/dev/null
cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }

all=()
for exe in "$build"/Fuzz/Fuzz*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name=$(basename "$exe")
  name=${name#Fuzz}
  all+=("${name,,}")
done
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

# Largest input per target: schema slices and definition files are a few kilobytes, so that the
# mutations stay fast; whole schema files are cut to this length as well. Schema inputs of 4 KB (slices
# of 8 declarations) run about 1,100 times a second against 150 for 32 KB, so that a short run
# explores; IFC_FUZZ_SCHEMA_MAX_LEN raises it for long runs over larger slices.
max_len() {
  case $1 in
    schema) echo "${IFC_FUZZ_SCHEMA_MAX_LEN:-4096}" ;;
    xmlconfig) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

# Copies of corpus files, never written into the project: whole schemas and slices of 8
# declarations each (schema); the WHERE clauses of IFC4 (where); definition files (pset, qto);
# configurations (xmlconfig); qualified names of IFC4 sets and entities (propertyname); a few definition
# files of each release, one of every value kind, a quantity set and non-ASCII text among them (lint).
make_seeds() {
  local target=$1 dir=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  case $target in
    schema)
      cp "$data"/express/*.exp "$dir"/
      for exp in "$data"/express/*.exp; do
        awk -v out="$dir/$(basename "$exp" .exp)" '
          /^SCHEMA / { head = $0; next }
          /^[ \t]*(TYPE|ENTITY|FUNCTION|RULE) / { inside = 1 }
          inside { block = block $0 "\n" }
          inside && /END_(TYPE|ENTITY|FUNCTION|RULE)/ {
            inside = 0; count++; chunk = chunk block; block = ""
            if (count % 8 == 0) { printf "%s\n%sEND_SCHEMA;\n", head, chunk > (out "-" count ".exp"); close(out "-" count ".exp"); chunk = "" }
          }' "$exp"
      done ;;
    where)
      awk -v out="$dir/where" '
        /^[ \t]*WHERE[ \t\r]*$/ { inside = 1; clause = ""; next }
        inside { clause = clause $0 "\n" }
        inside && /END_/ { inside = 0; n++; printf "%s", clause > (out "-" n ".txt"); close(out "-" n ".txt") }
      ' "$data/express/IFC4.exp" ;;
    pset)
      find "$data/psd" -path '*/qto' -prune -o -name '*.xml' -type f -print | while read -r f; do
        cp "$f" "$dir/$(basename "$(dirname "$f")")-$(basename "$f")"
      done ;;
    qto)
      find "$data/psd" -path '*/qto/*.xml' -type f | while read -r f; do
        cp "$f" "$dir/$(basename "$(dirname "$(dirname "$f")")")-$(basename "$f")"
      done ;;
    lint)
      for f in IFC4/Pset_PipeSegmentTypeCommon.xml IFC4/Pset_ReinforcingBarCommon.xml \
        IFC4/qto/Qto_DistributionChamberElementBaseQuantities.xml IFC4X3_ADD1/Pset_SoundGeneration.xml \
        IFC4X3_ADD1/Pset_SanitaryTerminalTypeBidet.xml IFC2X3/Pset_ElementShading.xml \
        IFC2X3/Pset_ConcreteElementSurfaceFinishQuantityGeneral.xml; do
        if [ -f "$data/psd/$f" ]; then cp "$data/psd/$f" "$dir/$(echo "$f" | tr / -)"; fi
      done ;;
    xmlconfig)
      cp "$data"/ifcxml/*.xml "$dir"/ ;;
    ids)
      find "$data/ids/testcases" -name '*.ids' -type f | while read -r f; do
        cp "$f" "$dir/$(basename "$(dirname "$f")")-$(basename "$f")"
      done ;;
    propertyname)
      local n=0
      find "$data/psd/IFC4" -name '*.xml' -type f | sort | sed -n '1,200p' | while read -r f; do
        set_name=$(sed -n 's:.*<Name>\([^<]*\)</Name>.*:\1:p' "$f" | sed -n '1,2p' | tr '\n' '.' | sed 's/\.$//')
        n=$((n + 1))
        printf '%s' "$set_name" > "$dir/set-$n.txt"
      done
      printf 'IfcWall.Name' > "$dir/entity-1.txt"
      printf 'IfcWall.GlobalId' > "$dir/entity-2.txt"
      printf 'IfcDoor.OverallHeight' > "$dir/entity-3.txt" ;;
  esac
  if [ -d "Fuzz/seeds/$target" ]; then
    cp Fuzz/seeds/"$target"/* "$dir"/ 2>/dev/null || true
  fi
}

run_target() {
  local target=$1
  local exe=$build/Fuzz/Fuzz${target^}
  case $target in
    xmlconfig) exe=$build/Fuzz/FuzzXmlConfig ;;
    propertyname) exe=$build/Fuzz/FuzzPropertyName ;;
  esac
  [ -x "$exe" ] || { echo "no fuzz target $target" >&2; return 1; }
  local work=$build/run/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  make_seeds "$target" "$work/seeds"
  # The corpus kept in the repository: each run starts from the coverage earlier runs reached.
  local kept=()
  [ -d "Fuzz/corpus/$target" ] && kept=("$root/Fuzz/corpus/$target")
  local dict=()
  [ -f "Fuzz/dict/$target.dict" ] && dict=(-dict="$root/Fuzz/dict/$target.dict")
  # From the target's folder: with -jobs, libFuzzer writes a fuzz-N.log per job where it runs.
  # shellcheck disable=SC2086
  (cd "$work" && "$exe" "${dict[@]}" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=20 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    ${IFC_FUZZ_FLAGS:-} "$work/corpus" "${kept[@]}" "$work/seeds" >"$work/log" 2>&1) || return 1
  [ -n "${IFC_FUZZ_MERGE:-}" ] || return 0
  # The kept corpus again, minimised over everything this run and earlier ones found. Only inputs of
  # up to 4 KB are kept, so that the repository stays small: the large ones are the seeds, made anew
  # from the data on every run.
  rm -rf "$work/merged" "$work/small"
  mkdir -p "$work/merged" "$work/small"
  # One copy per folder: an input found again has the same name in both, which one cp refuses to
  # write twice.
  for from in "${kept[@]}" "$work/corpus"; do
    find "$from" -type f -size -4097c -exec cp -t "$work/small" {} +
  done
  "$exe" -merge=1 -max_len="$(max_len "$target")" -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    "$work/merged" "$work/small" >"$work/merge.log" 2>&1 || return 1
  rm -rf "Fuzz/corpus/$target"
  mv "$work/merged" "Fuzz/corpus/$target"
}

failed=()
pids=()
names=()
wait_one() {
  local i=$1
  if wait "${pids[$i]}"; then
    printf '%-13s ok   %s\n' "${names[$i]}" "$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$build/run/${names[$i]}/log" | tail -1)"
  else
    printf '%-13s FAIL (log: %s)\n' "${names[$i]}" "$build/run/${names[$i]}/log"
    grep -aE 'ERROR:|SUMMARY:|fuzz check failed|Test unit written' "$build/run/${names[$i]}/log" | head -8 || true
    failed+=("${names[$i]}")
  fi
}
started=0
done_count=0
for target in "${targets[@]}"; do
  if [ $((started - done_count)) -ge "$jobs" ]; then
    wait_one "$done_count"
    done_count=$((done_count + 1))
  fi
  run_target "$target" &
  pids+=($!)
  names+=("$target")
  started=$((started + 1))
done
while [ "$done_count" -lt "$started" ]; do
  wait_one "$done_count"
  done_count=$((done_count + 1))
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]} (${seconds}s each)"
