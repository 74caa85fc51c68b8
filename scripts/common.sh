# Shared by run.sh and test.sh: Debian packages and the build.
# shellcheck shell=bash

KILNMOOR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KILNMOOR_BUILD="$KILNMOOR_ROOT/build"

# What building the engine, the command line and the tests needs.
BUILD_PACKAGES=(cmake g++ ninja-build libgtest-dev libgmock-dev libbenchmark-dev)

# What the desktop program needs to build, run and be tested: Qt 6 Widgets
# and Test (qt6-base-dev, which brings the X11 and offscreen platform
# plug-ins), Qt Svg for the icons, Qt's own Japanese texts for its file
# dialogs, and IPAPGothic, the face the dialogs are laid out in.
APP_PACKAGES=(qt6-base-dev qt6-svg-dev qt6-translations-l10n fonts-ipafont-gothic)
# Preview playback: Qt Multimedia plays through GStreamer, which reads WAV
# files and talks to PulseAudio with the "good" plug-ins.
APP_PACKAGES+=(qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good)

# The sound server the playback tests play to (scripts/sound-server.sh).
SOUND_SERVER_PACKAGES=(pulseaudio pulseaudio-utils)

# The browser page: Debian's Emscripten (whose optimizer needs node-acorn)
# builds it; the tests drive it in headless Chromium and Firefox ESR through
# puppeteer-core (tests/web/package-lock.json), with the dialog's Japanese
# face for the screenshot and a sound server for Firefox to play to.
WEB_BUILD_PACKAGES=(cmake ninja-build emscripten node-acorn)
WEB_PACKAGES=("${WEB_BUILD_PACKAGES[@]}" chromium firefox-esr fonts-ipafont-gothic "${SOUND_SERVER_PACKAGES[@]}")

# What the tests watch the programs with: strace, for the calls a render makes;
# sox and ffmpeg, which the command line is piped between; acl and attr
# (setfacl, setfattr), for the ACLs and labels of the files it writes; man-db,
# which shows the manual pages; Python for the report of the slowest tests.
TEST_PACKAGES=(strace sox ffmpeg acl attr man-db python3)

# What the fuzz targets need: clang's libFuzzer and sanitizer runtimes, and
# the plug-ins' headers for the plug-in target.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev lv2-dev ladspa-sdk)

# What the plug-ins need to build and to be tested in real hosts: the LV2
# headers and schemas, the LADSPA header and SDK tools (applyplugin,
# analyseplugin), lilv's tools (lv2ls, lv2info, lv2apply) and its library,
# through which the presets are applied as a host applies them (found with
# pkg-config), sord_validate, and ffmpeg's lv2 filter and sox's ladspa effect.
PLUGIN_PACKAGES=(lv2-dev ladspa-sdk lilv-utils liblilv-dev pkg-config sordi ffmpeg sox)

# What building the Debian packages needs before debian/control can be read
# (scripts/build-deb.sh), and what checks them (scripts/test-deb.sh): lintian,
# hardening-check (devscripts), the desktop entry's and the metadata's
# validators, and the hosts the plug-ins are tried in.
DEB_BUILD_PACKAGES=(dpkg-dev debhelper)
DEB_TEST_PACKAGES=(lintian devscripts desktop-file-utils appstream man-db lilv-utils ladspa-sdk ffmpeg sox)

# The editors the plug-ins are tried in (scripts/test-daws.sh): Ardour, run
# headless, and Audacity on a virtual screen; sox prepares the takes.
DAW_PACKAGES=(ardour audacity xvfb sox)

# Installs whichever of the given packages are missing; asks apt only then.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Kilnmoor needs these packages: ${missing[*]} (run as root)" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Installs what debian/control asks to build the packages, when anything is
# missing; the arguments are dpkg-checkbuilddeps' (a build profile: -Pnocheck).
install_build_dependencies() {
    (cd "$KILNMOOR_ROOT" && dpkg-checkbuilddeps "$@" 2>/dev/null) && return 0
    [ "$(id -u)" -eq 0 ] || { echo "Building the packages needs their build dependencies (run as root)" >&2; return 1; }
    local profile=() option
    for option in "$@"; do profile+=(--build-profiles="${option#-P}"); done
    echo "Installing the build dependencies of the packages" >&2
    apt-get update -qq
    (cd "$KILNMOOR_ROOT" && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 build-dep -y -qq \
        --no-install-recommends "${profile[@]}" ./ >/dev/null)
}

# Node.js and npm for the page's tests: Debian's, unless a Node.js with its
# own npm is installed already.
ensure_node() {
    command -v node >/dev/null && command -v npm >/dev/null && return 0
    ensure_packages nodejs npm
}

# The npm packages the page's tests use, as tests/web/package-lock.json pins
# them, installed again only when the lock file has changed.
ensure_web_test_modules() {
    local dir="$KILNMOOR_ROOT/tests/web"
    ensure_node
    if [ ! -f "$dir/node_modules/.package-lock.json" ] \
        || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        echo "Installing the page tests' npm packages" >&2
        (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null)
    fi
}

# Configures the build folder once and builds the given targets (all without any).
build_kilnmoor() {
    local werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    if [ ! -f "$KILNMOOR_BUILD/build.ninja" ] || [ "$(cached_option KILNMOOR_WERROR)" != "$werror" ]; then
        echo "Configuring the build in $KILNMOOR_BUILD" >&2
        cmake -S "$KILNMOOR_ROOT" -B "$KILNMOOR_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DKILNMOOR_WERROR="$werror" >/dev/null
    fi
    local targets=() target
    for target in "$@"; do targets+=(--target "$target"); done
    # Quiet when there is nothing to do; the whole log when something fails.
    if ! cmake --build "$KILNMOOR_BUILD" "${targets[@]}" >"$KILNMOOR_BUILD/build.log" 2>&1; then
        cat "$KILNMOOR_BUILD/build.log" >&2
        return 1
    fi
}

# Configures the variant build in folder $1 with the remaining arguments
# (again only when they change), then builds it, or only the targets in
# BUILD_TARGETS; quiet when there is nothing to do, the whole log when
# something fails. Used by the sanitizer and fuzzer builds.
build_variant() {
    local folder=$1
    shift
    local options=(-G Ninja -DKILNMOOR_LTO=OFF -DKILNMOOR_BENCH=OFF "$@")
    if [ ! -f "$folder/build.ninja" ] || [ "$(cat "$folder/options" 2>/dev/null)" != "${options[*]}" ]; then
        echo "Configuring the build in $folder" >&2
        cmake --no-warn-unused-cli -S "$KILNMOOR_ROOT" -B "$folder" "${options[@]}" >/dev/null
        echo "${options[*]}" >"$folder/options"
    fi
    local targets=() target
    for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
    if ! cmake --build "$folder" -j2 "${targets[@]}" >"$folder/build.log" 2>&1; then
        cat "$folder/build.log" >&2
        return 1
    fi
}

cached_option() {
    sed -n "s/^$1:BOOL=//p" "$KILNMOOR_BUILD/CMakeCache.txt" 2>/dev/null
}

# Runs the tests of build folder $1, two at a time, then prints the slowest
# with their share of their time limits, whether or not they all passed.
run_ctest() {
    local folder=$1 status=0
    (cd "$folder" && ctest --output-on-failure -j2 --output-junit "$folder/ctest-results.xml") || status=$?
    python3 "$KILNMOOR_ROOT/scripts/slowest-tests.py" "$folder" "$folder/ctest-results.xml" || true
    return $status
}
