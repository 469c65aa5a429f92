#!/usr/bin/env bash
# Installs what is missing, builds (Release, ASan+UBSan, and ThreadSanitizer for the tests that run
# a window thread) and runs every test of those builds in one ctest run. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/install-deps.sh test

jobs=$(nproc)
for preset in release asan tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One run over both builds, so the summary at the end counts everything.
mkdir -p build/all
printf 'subdirs("%s/build/release" "%s/build/asan" "%s/build/tsan")\n' "$root" "$root" "$root" > build/all/CTestTestfile.cmake
cd build/all
exec ctest --output-on-failure -j "$jobs" --timeout 900
