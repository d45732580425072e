#!/usr/bin/env bash
# Runs one fuzz target for a fixed number of inputs with a fixed seed, so that
# a run is repeatable: run-target.sh TARGET SEEDS WORK RUNS
# New inputs go to WORK/corpus (emptied first); a failing input is kept as
# WORK/crash-... and its path printed.
set -euo pipefail
target=$1 seeds=$2 work=$3 runs=$4
rm -rf "$work/corpus"
mkdir -p "$work/corpus"
exec "$target" -runs="$runs" -seed=1 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$seeds"
