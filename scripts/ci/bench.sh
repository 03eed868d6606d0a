#!/usr/bin/env bash
# CI stage: the benchmarks and bench tools build (Release), and the encoders'
# portable code passes its tests: a build without the SIMD paths, which are
# otherwise chosen at run time on every x86 machine. The benchmarks are run
# by hand (bench/compare.sh): timings on a CI machine mean nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/bootstrap.sh libbenchmark-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLARO_BUILD_BENCH=ON -DVELLARO_BUILD_TESTS=OFF -DVELLARO_WERROR=ON
cmake --build build/bench --target encode_bench encode_file vellaro
cmake -S . -B build/portable -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-DVELLARO_PORTABLE_ENCODERS -DVELLARO_WERROR=ON
cmake --build build/portable --target encode_test
build/portable/src/encode/encode_test
