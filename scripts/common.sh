# Shared by the start and test scripts: set the machine up, then configure
# the build folder (given as $1) once.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ $(id -u) -eq 0 ]]; then
    "$top/scripts/setup.sh"
else
    sudo "$top/scripts/setup.sh"
fi

build_dir="${KOVA_BUILD_DIR:-$top/build}"
if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
