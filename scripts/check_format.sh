#!/usr/bin/env bash
# Every C++ file git tracks follows .clang-format, with the clang-format the set-up installs.
set -euo pipefail
cd "$(dirname "$0")/.."
clang-format --version
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format: every C++ file follows .clang-format"
