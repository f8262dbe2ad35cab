#!/bin/sh
# Runs one fuzz target for VELTROMA_FUZZ_SECONDS (default 10) over its seed corpus.
#   run-fuzzer.sh FUZZER WORK_CORPUS SEED_CORPUS [extra libFuzzer options]
# New inputs go to WORK_CORPUS (in the build folder); the seeds in the source tree stay as they are.
set -eu
fuzzer=$1 work=$2 seeds=$3
shift 3
mkdir -p "$work"
exec "$fuzzer" -max_total_time="${VELTROMA_FUZZ_SECONDS:-10}" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$@" "$work" "$seeds"
