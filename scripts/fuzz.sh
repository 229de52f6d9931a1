#!/usr/bin/env bash
# Runs the fuzz targets long under libFuzzer: clang, with everything built
# with the address and undefined-behaviour sanitizers, in a build folder of
# its own. Each target starts from the seeds the instrument writes itself
# and keeps the inputs that reach new code in its corpus folder; a finding
# stops that target and leaves its input as a crash-*, timeout-* or oom-*
# file in the findings folder.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# Targets: state, preset, index, photo (all by default); 600 seconds by default.
# KOVA_FUZZ_BUILD_DIR (default build-fuzz) and KOVA_FUZZ_WORKERS (parallel
# processes per target, default 1) change where and how wide it runs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

seconds=${1:-600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(state preset index photo)

build_dir="${KOVA_FUZZ_BUILD_DIR:-$top/build-fuzz}"
workers="${KOVA_FUZZ_WORKERS:-1}"

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

as_root "$top/scripts/setup.sh"

# clang and its libFuzzer runtime, from Debian.
if ! command -v clang++-14 >/dev/null || ! compgen -G "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev
fi

if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
          -DKOVA_LIBFUZZER=ON -DKOVA_BENCHMARKS=OFF
fi

cmake --build "$build_dir" --target kova_fuzz_seeds "${targets[@]/#/kova_fuzz_}"

fuzz_dir="$build_dir/tests/fuzz"
seeds="$fuzz_dir/seeds"
# The seeds come from saving presets through the save dialog, which needs a display.
xvfb-run -a "$fuzz_dir/kova_fuzz_seeds" "$seeds"

# Undefined behaviour stops a run, except what ubsan.supp lets pass.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$top/tests/fuzz/ubsan.supp"

declare -A dict=([state]=xml.dict [preset]=xml.dict [index]=json.dict [photo]=photo.dict)
declare -A max_len=([state]=16384 [preset]=8192 [index]=32768 [photo]=16384)
status=0

for t in "${targets[@]}"; do
    corpus="$fuzz_dir/corpus/$t"
    findings="$fuzz_dir/findings"
    mkdir -p "$corpus" "$findings"
    echo "fuzz: $t for $seconds s ($workers worker(s)), corpus in $corpus"

    parallel=()
    ((workers > 1)) && parallel=(-fork="$workers")

    # Memory: libFuzzer stops a target whose resident size passes rss_limit_mb
    # (a leak or growth without bound) or that asks for more than
    # malloc_limit_mb at once; a finding's input lands in $findings.
    "$fuzz_dir/kova_fuzz_$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len="${max_len[$t]}" \
        -dict="$top/tests/fuzz/${dict[$t]}" -print_final_stats=1 \
        -artifact_prefix="$findings/$t-" "${parallel[@]}" "$corpus" "$seeds/$t" || status=1
done

exit $status
