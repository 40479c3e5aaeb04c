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
# The sanitize build (clang; address and undefined behaviour): the readers' fuzz tests, and the
# black-box tests against the real host built so.
sanitized=(quorvane)
for f in tests/unit/*_fuzz_test.cpp tests/blackbox/*_test.cpp; do sanitized+=("$(basename "$f" .cpp)"); done
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j"$build_jobs" --target "${sanitized[@]}"
# Both runs report, whichever fails.
status=0
# Not HostOnX: it brings up the browser's GPU process on a real X display, whose GL driver
# leaks from code it generates at run time, which no suppression can name. The debug run has it.
ctest --preset sanitize -j"$test_jobs" -L '^(fuzz|blackbox)$' -E '^HostOnX\.' || status=$?
ctest --preset debug -j"$test_jobs" || status=$?
exit "$status"
