#!/usr/bin/env bash
# CI: every C++ file git tracks is as clang-format (the tree's .clang-format) writes it. Prints the
# places that differ and fails; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (tools/install-deps.sh test)" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
