#!/usr/bin/env bash
# Builds and runs every test: the Release build with the unit and host tests,
# then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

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

echo "== Sanitizer build and unit tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZELT_SANITIZE=ON \
  -DZELT_BUILD_HOST_TESTS=OFF -DZELT_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs" --target zelt_unit_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit

echo "== ThreadSanitizer build and the tests that edit while blocks run"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELT_SANITIZE_THREAD=ON \
  -DZELT_BUILD_HOST_TESTS=OFF -DZELT_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs" --target zelt_unit_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  run ctest --test-dir build/tsan --output-on-failure -L unit -R 'Threads\.'
