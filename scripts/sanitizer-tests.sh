#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer in a
# build folder of their own and runs them. Any sanitizer report fails the run, including one from
# a child process whose failure a test expected.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-asan

# -O1 -g1 keeps the build short and the reports' stacks readable.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -fno-omit-frame-pointer $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
# The unit tests only: the desktop tests drive Qt on a real display and the benchmarks time code.
cmake --build "$build" --target tests/unit/all

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0

status=0
ctest --test-dir "$build/tests/unit" -LE desktop --output-on-failure -j2 || status=$?
log=$build/tests/unit/Testing/Temporary/LastTest.log
if grep -nE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer' "$log"; then
  echo "sanitizer-tests: the sanitizer reports above are in $log" >&2
  status=1
fi
exit "$status"
