# Shared steps of the set-up commands: install what is missing, configure, build.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

install_missing() {
    local pkgs=(tcl8.6 tcl8.6-dev tk8.6 tk8.6-dev cmake make g++ libgtest-dev libgmock-dev
                libbenchmark-dev libglpk-dev xvfb xauth clang-format
                dpkg-dev zlib1g-dev  # these two: the purify leg's Tcl
                python3-simpy3)  # the peer models of bench/compare
    local missing=()
    for p in "${pkgs[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S "$TOP" -B "$TOP/$dir" "$@" >/dev/null
    cmake --build "$TOP/$dir" -j "$JOBS"
}
