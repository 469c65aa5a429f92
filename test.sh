#!/usr/bin/env bash
# Installs what is missing, builds (Release with g++ and with clang, ASan+UBSan, ThreadSanitizer
# for the tests that run a window thread, libFuzzer targets with clang, the Windows cross build
# whose tests run under Wine, the 64-bit ARM cross build whose tests run under qemu, the web pages
# with emscripten, tested in a headless chromium) and runs every test of those builds in one ctest
# run. Non-zero on any failure.
#   ./test.sh --soak      also runs each viewer for ten minutes and each fuzzer for ten minutes.
#   ./test.sh --desktops  also installs KWin and mutter (about 510 MB) and runs their cases in
#                         the native Wayland desktop tests (TREEVIEW_DESKTOPS=1); sway's always run.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

deps=test
case "${1:-}" in
  "") ;;
  --soak) export TREEVIEW_SOAK_SECONDS=600 TREEVIEW_FUZZ_SECONDS=600 ;;
  --desktops) export TREEVIEW_DESKTOPS=1; deps=desktops ;;
  -h|--help) echo "usage: $0 [--soak|--desktops]   (installs what is missing with apt-get, builds, runs every test;"
             echo "  --soak: ten-minute soaks and fuzzing; --desktops: also KWin and mutter natively)"; exit 0 ;;
  *) echo "usage: $0 [--soak|--desktops]" >&2; exit 2 ;;
esac

scripts/install-deps.sh "$deps"

jobs=$(nproc)
for preset in release clang web asan tsan fuzz windows arm64; do
  if [[ "$preset" == web ]] && ! command -v emcc >/dev/null; then
    # No emscripten: the web tests show as skipped, with the reason.
    mkdir -p build/web
    printf '%s\n' 'add_test(web.pages sh -c "echo SKIPPED: no emscripten to build the web pages; exit 77")' \
      'set_tests_properties(web.pages PROPERTIES SKIP_RETURN_CODE 77 LABELS web)' > build/web/CTestTestfile.cmake
    continue
  fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One run over all the builds, so the summary at the end counts everything.
mkdir -p build/all
printf 'subdirs("%s/build/%s")\n' "$root" release "$root" clang "$root" web "$root" asan "$root" tsan "$root" fuzz "$root" windows "$root" arm64 \
  > build/all/CTestTestfile.cmake
cd build/all
exec ctest --output-on-failure -j "$jobs" --timeout 900
