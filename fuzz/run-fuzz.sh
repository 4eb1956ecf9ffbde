#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each over its
# seed corpus for a bounded time:
#   fuzz/run-fuzz.sh [SECONDS for the server target, default 60]
# The decoder and the stream targets get a quarter of that each. New inputs go to a scratch folder
# (the committed seeds stay as they are); a finding is written to
# build-fuzz/findings/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run-fuzz: clang++ is missing (scripts/setup-deps installs it)" >&2
  exit 1
fi
jobs=${FUZZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_FUZZ=ON -DTOLVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_server fuzz_decoder fuzz_stream
bin=build-fuzz/bin
findings=build-fuzz/findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
run() { # target corpus seconds
  mkdir -p "$scratch/$1"
  echo "=== fuzz: $1 for $3 s ==="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin/$1" -max_total_time="$3" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$1-" "$scratch/$1" "$2"
}
run fuzz_server fuzz/corpus-server "$seconds"
run fuzz_decoder fuzz/corpus $(( (seconds + 3) / 4 ))
run fuzz_stream fuzz/corpus-stream $(( (seconds + 3) / 4 ))
echo "run-fuzz: no findings"
