#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (ASan + UBSan) and runs
# each for a while from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS_EACH] [TARGET...]
#
# SECONDS_EACH defaults to 45; targets default to all of them (fuzz_ini,
# fuzz_settings, fuzz_integer, fuzz_request, fuzz_shortcut_command,
# fuzz_win32_settings). Build
# folder: $VANTROO_FUZZ_BUILD (default: build-fuzz in the repository). The
# corpus grown by a run stays in <build>/corpus/<target> for the next run;
# the seeds in fuzz/corpus are never written. A crash leaves its input in
# <build>/artifacts/ and makes the script fail; reproduce it with
# <build>/fuzz/<target> <that file>.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VANTROO_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-45}
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(fuzz_ini fuzz_settings fuzz_integer fuzz_request fuzz_shortcut_command fuzz_win32_settings)

[[ "${VANTROO_DEPS_INSTALLED:-0}" == 1 ]] || scripts/install-deps.sh build fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTROO_FUZZ=ON -DVANTROO_BUILD_TESTS=OFF -DVANTROO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/artifacts"
failed=0
passed=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  max_len=4096
  [[ $name == request ]] && max_len=20000
  log="$build/artifacts/$target.log"
  marker="$build/artifacts/.started-$target"
  touch "$marker"  # what is newer comes from this run
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  units=$(find "$corpus" -type f | wc -l)
  if [[ $rc -eq 0 ]]; then
    passed=$((passed + 1))
    echo "$target: ${runs:-?} runs in ${seconds} s (${rate:-?}/s), corpus $units, no crash"
  else
    failed=$((failed + 1))
    echo "$target: FAILED (exit $rc) after ${runs:-?} runs; log $log"
    grep -E "^(==|SUMMARY|fuzz_|.*runtime error)" "$log" | head -20 || true
    find "$build/artifacts" -name "$target-*" ! -name "*.log" -newer "$marker" || true
  fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
