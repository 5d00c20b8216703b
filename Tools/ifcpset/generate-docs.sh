#!/usr/bin/env bash
# Writes the bash and zsh completion scripts and, when help2man is there, the man page of the built
# ifcpset into a folder; every text comes from the tool's own command definitions.
# Usage: generate-docs.sh TOOL OUTDIR
set -euo pipefail
tool=$1
out=$2
mkdir -p "$out"
"$tool" completion bash >"$out/ifcpset.bash"
"$tool" completion zsh >"$out/_ifcpset"
command -v help2man >/dev/null || { echo "help2man not found: no man page" >&2; exit 0; }
include="$out/ifcpset.h2m"
{
  echo "[COMMANDS]"
  "$tool" --help | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p' |
    while read -r command; do
      echo ".SS $command"
      echo ".nf"
      "$tool" "$command" --help | sed 's/\\/\\\\/g; s/^\./\\\&./'
      echo ".fi"
    done
  echo "[EXIT STATUS]"
  echo "0 success, 1 errors recorded or nothing found, 2 usage error or an input that cannot be read."
} >"$include"
help2man --no-info --no-discard-stderr --section 1 --include "$include" \
  --name "look into IFC EXPRESS schemas and check property and quantity set definitions" \
  --output "$out/ifcpset.1" "$tool"
