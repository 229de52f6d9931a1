#!/usr/bin/env bash
# Renders one bass line through kova_render and through FluidSynth in the same
# run, times both (wall time, best of several runs, the two taking turns so
# both see the same machine) and prints both times, their ratio and each
# one's peak memory.
#
#   benchmarks/render_vs_fluidsynth.sh [--runs n] [--minutes m] [--build folder]
#
# The line comes from make_bass_line (phrases of single notes from E1 to G3,
# fixed seed, 29 minutes unless told) and KOVA plays it with its default
# preset and a set written by make_sample_set. FluidSynth plays the same file
# with the General MIDI SoundFont: the file starts with program 33, the
# fingered electric bass; reverb and chorus are off. Both render at 48 kHz
# into a WAV file.
#
# Installs Debian's fluidsynth, fluid-soundfont-gm and time packages through
# apt-get when they are missing (through sudo when not run as root), and
# builds kova_render, make_bass_line and make_sample_set in the build folder
# (configuring a Release build there first if it has none).
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=3
minutes=29
build_dir="${KOVA_BUILD_DIR:-$top/build}"

usage() { echo "usage: $0 [--runs n] [--minutes m] [--build folder]" >&2; exit 2; }

while (($#)); do
    case "$1" in
        --runs)    [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || usage; runs=$2; shift 2 ;;
        --minutes) [[ $# -ge 2 && $2 =~ ^[0-9]+([.][0-9]+)?$ ]] || usage; minutes=$2; shift 2 ;;
        --build)   [[ $# -ge 2 ]] || usage; build_dir=$2; shift 2 ;;
        *)         usage ;;
    esac
done

soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
program=33

missing=()
command -v fluidsynth >/dev/null || missing+=(fluidsynth)
[[ -f $soundfont ]] || missing+=(fluid-soundfont-gm)
[[ -x /usr/bin/time ]] || missing+=(time)

if ((${#missing[@]})); then
    echo "installing ${missing[*]} through apt-get" >&2
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ ! -f $build_dir/build.ninja ]]; then
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build_dir" --target kova_render make_bass_line make_sample_set >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kova-render-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

notes=$("$build_dir/tools/make_bass_line" "$work/line.mid" --minutes "$minutes" --program "$program" | awk '{ print $1 }')
"$build_dir/tools/make_sample_set" "$work/set" >/dev/null

# Runs a command with its output discarded; prints its wall time in seconds
# and its peak resident memory in kilobytes.
timed() {
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null || { echo "$1 failed" >&2; return 1; }
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -n 1 "$work/rss")"
}

render_kova=("$build_dir/tools/kova_render" "$work/line.mid" "$work/kova.wav" --samples "$work/set" --rate 48000)
render_fluid=(fluidsynth -q -ni -R 0 -C 0 -r 48000 -T wav -F "$work/fluid.wav" "$soundfont" "$work/line.mid")

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
best_kova="" best_fluid="" peak_kova=0 peak_fluid=0

for ((run = 1; run <= runs; ++run)); do
    result=$(timed "${render_kova[@]}")
    read -r seconds rss <<< "$result"
    echo "run $run: KOVA $seconds s" >&2
    best_kova=$(smaller "$best_kova" "$seconds")
    peak_kova=$((rss > peak_kova ? rss : peak_kova))

    result=$(timed "${render_fluid[@]}")
    read -r seconds rss <<< "$result"
    echo "run $run: FluidSynth $seconds s" >&2
    best_fluid=$(smaller "$best_fluid" "$seconds")
    peak_fluid=$((rss > peak_fluid ? rss : peak_fluid))
done

# Both files must hold the whole line, or the times compare nothing.
wav_seconds() { awk -v bytes="$(stat -c %s "$1")" -v frame="$2" 'BEGIN { printf "%.1f", bytes / frame / 48000 }'; }
kova_length=$(wav_seconds "$work/kova.wav" 6)    # stereo, 24 bits
fluid_length=$(wav_seconds "$work/fluid.wav" 4)  # stereo, 16 bits

echo "bass line: $notes notes, $minutes minutes; best of $runs runs"
echo "KOVA:       $best_kova s  (rendered ${kova_length} s, peak memory $((peak_kova / 1024)) MB)"
echo "FluidSynth: $best_fluid s  (rendered ${fluid_length} s, peak memory $((peak_fluid / 1024)) MB)"
awk -v k="$best_kova" -v f="$best_fluid" \
    'BEGIN { printf "ratio KOVA / FluidSynth time: %.2f  (FluidSynth / KOVA: %.2f)\n", k / f, f / k }'
