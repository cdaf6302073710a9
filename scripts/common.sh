# Shared steps of the set-up commands: install what is missing, configure, build.
set -euo pipefail
TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

install_missing() {
    local pkgs=(tcl8.6 tcl8.6-dev tk8.6 tk8.6-dev cmake make g++ libgtest-dev libgmock-dev
                libbenchmark-dev libglpk-dev xvfb xauth clang-format
                dpkg-dev zlib1g-dev  # these two: the purify leg's Tcl
                python3-simpy3)  # the peer models of bench/compare
    # the Windows leg: the mingw-w64 cross toolchain (windres and objdump in its
    # binutils) and wine to run what it builds, without their recommends, which
    # are large
    local lean=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64)
    local missing=() missingLean=()
    for p in "${pkgs[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    for p in "${lean[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missingLean+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ] || [ ${#missingLean[@]} -gt 0 ]; then
        echo "installing: ${missing[*]} ${missingLean[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        [ ${#missing[@]} -eq 0 ] ||
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
        [ ${#missingLean[@]} -eq 0 ] ||
            DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
                "${missingLean[@]}"
    fi
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S "$TOP" -B "$TOP/$dir" "$@" >/dev/null
    cmake --build "$TOP/$dir" -j "$JOBS"
}

# fetch_source DIR PACKAGE=VERSION...
# Unpacks Debian source packages into DIR/src through apt with a private
# configuration: deb-src entries for the archives this machine already
# installs from, a private list and cache directory under DIR/apt; nothing of
# the system's apt state changes.
fetch_source() {
    local dir
    dir=$(mkdir -p "$1" && cd "$1" && pwd)
    shift
    local apt=$dir/apt
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/src"
    # deb-src twins of the system's deb entries, one-line and deb822 forms
    : > "$apt/sources.list"
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$apt/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*[ \t]deb([ \t\n]|$)/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
            "$f" > "$apt/sources.list.d/$(basename "$f")"
    done
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list"
                -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                -o "Dir::State::Lists=$apt/lists"
                -o "Dir::Cache=$apt/cache"
                -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
                -o "APT::Sandbox::User=root")
    apt-get "${opts[@]}" update -qq
    (cd "$dir/src" && apt-get "${opts[@]}" source -qq "$@")
}
