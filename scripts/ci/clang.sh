#!/usr/bin/env bash
# CI stage: the whole test suite built with clang at -O3 and every warning
# an error (the clang preset), so that the sources stay free of the
# warnings clang has and GCC has not.
set -euo pipefail
cd "$(dirname "$0")/../.."

started=$SECONDS
scripts/bootstrap.sh clang
cmake --preset clang
cmake --build --preset clang -j "$(nproc)"
ctest --preset clang -j "$(nproc)"
echo "clang: stage done in $((SECONDS - started)) s"
