#!/usr/bin/env bash
# Builds the receive-path fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs it from the seeds in fuzz/corpus/.
#   scripts/fuzz.sh                 20000 inputs (what CI runs is shorter)
#   scripts/fuzz.sh 5000000         a longer run; scripts/fuzz.sh -1 runs until stopped
#   scripts/fuzz.sh -1 -fork=4 -max_total_time=3600   further arguments go to libFuzzer
# New inputs go to build-fuzz/corpus/, a failing input to build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

runs=${1:-20000}
[ $# -gt 0 ] && shift
build=build-fuzz
# clang's warnings fail the build too, as the other builds' do.
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVEN9_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
CXX=clang++ configure "$build" "${args[@]}"
cmake --build "$build" -j "$(nproc)" --target fuzz_receive

mkdir -p "$build/corpus" "$build/artifacts"
# A small quarantine keeps memory flat over long runs; the inputs allocate up to 64 KiB each.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
"$build/bin/fuzz_receive" -runs="$runs" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/" "$@" "$build/corpus" fuzz/corpus
