# Shared by tools/run and tools/test: paths and the Wine environment of a build tree.
# Source it with BUILD set (default: build).
QB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD:-$QB_ROOT/build}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml,winemenubuilder.exe="}

# Starts a private Xvfb on a display number nobody holds (several checkouts may test at once on
# one machine) and exports DISPLAY; the server's pid goes to QB_XVFB_PID. Arguments: the screen.
qb_start_xvfb() {
    local screen=${1:-1280x1024x24} n
    for _ in $(seq 200); do
        n=$((90 + RANDOM % 400))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
        QB_XVFB_PID=$!
        for _ in $(seq 50); do
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=:$n
                return 0
            fi
            kill -0 "$QB_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$QB_XVFB_PID" 2>/dev/null || true
    done
    echo "no free display for Xvfb" >&2
    return 1
}

qb_build() {
    # ccache, when the machine has it, makes fresh build trees of other checkouts cheap.
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$QB_ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$QB_ROOT/cmake/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
    cmake --build "$BUILD" -j "$(nproc)" "$@"
}

# Makes a Wine prefix usable by the browser: "Segoe UI" and "Segoe UI Symbol" are replaced by
# DejaVu Sans, as Wine ships neither.
qb_prepare_prefix() {
    local prefix=$1
    export WINEPREFIX=$prefix
    if [ ! -f "$prefix/.qb-ready" ]; then
        mkdir -p "$prefix"
        wineboot -i >/dev/null 2>&1 || true
        wineserver -w 2>/dev/null || true
        local reg
        reg=$(mktemp --suffix=.reg)
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n"Segoe UI"="DejaVu Sans"\n"Segoe UI Symbol"="DejaVu Sans"\n"Segoe UI Emoji"="DejaVu Sans"\n' >"$reg"
        wine regedit "$reg" >/dev/null 2>&1 || true
        rm -f "$reg"
        wineserver -w 2>/dev/null || true
        touch "$prefix/.qb-ready"
    fi
}
