#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each for a
# bounded number of inputs, starting from its committed seed corpus (tests/fuzz/<parser>/corpus).
# Any crash, hang, leak or sanitizer report fails the run; the input that caused it is left in
# build-fuzz/findings/ to be fixed and then added to the seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
runs=${FUZZ_RUNS:-200000}
seconds=${FUZZ_SECONDS:-15}

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRALALINO_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null

parsers=(layout layout_stream resource_script bitmap icon cursor hive)
cmake --build "$build" --target "${parsers[@]/%/_fuzzer}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
failed=()
for parser in "${parsers[@]}"; do
  # New inputs go to the first folder, so the committed seeds stay as they are.
  corpus=$build/corpus/$parser
  mkdir -p "$corpus"
  echo "fuzzing $parser: up to $runs inputs or $seconds s"
  if ! "$build/tests/fuzz/${parser}_fuzzer" -runs="$runs" -max_total_time="$seconds" -timeout=10 \
      -max_len=8192 -print_final_stats=0 -artifact_prefix="$build/findings/$parser-" \
      "$corpus" "tests/fuzz/$parser/corpus" >"$build/findings/$parser.log" 2>&1; then
    tail -n 40 "$build/findings/$parser.log"
    failed+=("$parser")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz-tests: findings in ${failed[*]}; see $build/findings/" >&2
  exit 1
fi
echo "fuzz-tests: no findings"
