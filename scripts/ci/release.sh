#!/usr/bin/env bash
# CI stage: the build a packager makes. A configure with no build type (so
# Release, GCC at -O3) and the tests, every test passing; then the Debian
# packages built from it with CPack, and lintian's verdict on them: no
# errors and no warnings (its informational notes are printed only).
set -euo pipefail
cd "$(dirname "$0")/../.."

started=$SECONDS
build=build/ci-release
scripts/bootstrap.sh lintian
cmake -S . -B "$build" -G Ninja -DVELLARO_WERROR=ON
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
  { echo "release: a configure without a build type is not Release" >&2; exit 1; }
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
echo "release: tests passed in $((SECONDS - started)) s"

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/*.deb)
for deb in "${debs[@]}"; do
  echo "--- $deb"
  dpkg-deb --field "$deb" Package Version Depends
done
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}"
echo "release: stage done in $((SECONDS - started)) s"
