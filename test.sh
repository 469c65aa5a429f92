#!/usr/bin/env bash
# Installs what is missing, builds (Release and ASan+UBSan) and runs every test of both builds in
# one ctest run. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/install-deps.sh test

jobs=$(nproc)
for preset in release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One run over both builds, so the summary at the end counts everything.
mkdir -p build/all
printf 'subdirs("%s/build/release" "%s/build/asan")\n' "$root" "$root" > build/all/CTestTestfile.cmake
cd build/all
exec ctest --output-on-failure -j "$jobs" --timeout 900
