#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$(nproc)"
# The readers' fuzz tests also run under the address and undefined-behaviour sanitizers.
fuzz=()
for f in tests/unit/*_fuzz_test.cpp; do fuzz+=("$(basename "$f" .cpp)"); done
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$(nproc)" --target "${fuzz[@]}"
ctest --preset sanitize -j"$(nproc)" -R 'Fuzz\.'
ctest --preset debug -j"$(nproc)"
