#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; ends with ctest's summary.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, take the place of the number
# of processors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
test_jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset debug >/dev/null
cmake --build --preset debug -j"$build_jobs"
# The sanitize build (clang; address and undefined behaviour) runs the same suite again.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$build_jobs"
# Both runs report, whichever fails.
status=0
ctest --preset sanitize -j"$test_jobs" || status=$?
ctest --preset debug -j"$test_jobs" || status=$?
exit "$status"
