#!/usr/bin/env bash
# Builds and runs every test: the Release build with the unit and host tests,
# then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the modules built the same way and loaded by the host tests that feed
# the VST3 module damaged states and blocks longer than announced and restore
# the VST2 module's state on a worker while its editor opens and closes, a
# minute of fuzzing the state and preset readers in that same build, and the
# concurrency tests under ThreadSanitizer; last the Windows modules, cross-built
# and tested under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

# ccache keys on paths relative to the folder above the work tree, and not on
# the build folder, so that clones in other folders share its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$(pwd)")}"
export CCACHE_NOHASHDIR=1

scripts/deps.sh

jobs=$(nproc)

run() {
  # Tests that open windows or fonts need a display.
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
run ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== Sanitizer build, unit tests, the VST3 module's damaged states and long blocks, the VST2 module's worker restores"
# clang when present, so that the same build also yields the fuzz target.
sanitize_flags=()
if command -v clang++ >/dev/null 2>&1; then
  sanitize_flags=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELT_FUZZ=ON)
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZELT_SANITIZE=ON \
  -DZELT_BUILD_HOST_TESTS=ON -DZELT_BUILD_BENCH=OFF "${sanitize_flags[@]}"
cmake --build build/asan -j "$jobs" --target zelt_unit_tests zelt_host_tests
# The thirty-second noise renders of every effect type run in the Release stage;
# here they would take most of the time, and the shorter renders of the same
# kernels stay in.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit \
    -E 'ThirtySecondsOfNoise|NoiseAtExtremeSettings'
# The modules are built with the sanitizers too (zelt_host_tests depends on
# both); the host tests that load the VST3 module with damaged states and
# oversized blocks run here, and the one that restores the VST2 module's state
# on a worker thread while the editor opens and closes (for 200 editors or 30 s,
# whichever ends first). JUCE's VST2 hosting leaks a few bytes per editor opened.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$(pwd)/tests/host/lsan.supp" \
  run ctest --test-dir build/asan --output-on-failure -j "$jobs" -L host -R 'Vst3States|Vst3Blocks|Vst2Threads'

if [ ${#sanitize_flags[@]} -gt 0 ]; then
  echo "== Fuzzing the state and preset readers (60 s)"
  cmake --build build/asan -j "$jobs" --target zelt_state_fuzzer
  # New inputs go to the first folder, never into the seeds in the source tree.
  # A crash leaves its input in build/asan/fuzz-artifacts/ and fails the run.
  mkdir -p build/asan/fuzz-corpus build/asan/fuzz-artifacts
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run build/asan/tests/fuzz/zelt_state_fuzzer -max_total_time=60 -timeout=10 -max_len=65536 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=build/asan/fuzz-artifacts/ \
      build/asan/fuzz-corpus tests/fuzz/corpus
fi

echo "== ThreadSanitizer build and every test that starts threads of its own"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1" -DZELT_SANITIZE_THREAD=ON \
  -DZELT_BUILD_HOST_TESTS=OFF -DZELT_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target zelt_unit_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threads

echo "== Windows modules under Wine"
scripts/test-windows.sh
