#!/usr/bin/env bash
# Shared set-up for scripts/test.sh and scripts/run.sh: installs the Debian packages the
# build needs and unpacks JUCE 8 (from Debian 13's module-source packages) into a cache
# folder outside the clone. Safe to run again: it only does what is missing.
# Sourced, not executed: it exports JUCE_ROOT for the caller.

talvo_log() { printf '[talvo] %s\n' "$*" >&2; }

talvo_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        talvo_log "need root (or sudo) to run: $*"
        talvo_log "install the packages listed in scripts/setup.sh by hand, then run this again."
        return 1
    fi
}

# What a minimal Debian 12 lacks, by what needs it. Debian's JUCE modules build against the
# system's JPEG, PNG and zlib instead of the copies JUCE normally bundles, hence their headers.
# The Standalone opens JACK's library at run time; the build needs its headers only.
# The artwork tool draws the fine pictures at build time, with the DejaVu fonts (the condensed
# faces are in fonts-dejavu-extra).
TALVO_DEB_PACKAGES_BUILD=(
    build-essential cmake pkg-config git ca-certificates debian-archive-keyring
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    libjpeg-dev libpng-dev zlib1g-dev
    libflac-dev libvorbis-dev libexpat1-dev libxsimd-dev
    fonts-dejavu-core fonts-dejavu-extra
    libbenchmark-dev
)
# The test suite: GoogleTest, a virtual display for the editor tests, a font for rendered text,
# the tools that build and check the Debian package, and the LV2 bundle's validator. The
# Standalone's JACK tests: a JACK server with its tools (jackd, jack_lsp, jack_connect,
# jack_iodelay; all in jackd2) and xwininfo (x11-utils) to see the application's window. The host
# check runs the editors under a real window manager (openbox; xprop from x11-utils sees it start).
# The end-to-end tests work the face with real pointer and key events (xdotool), take screenshots
# (xwd, in x11-apps) and run the LV2 in Debian's LV2 host (jalv.gtk3, in jalv).
TALVO_DEB_PACKAGES_TEST=(
    libgtest-dev libgmock-dev googletest
    xvfb xauth fonts-dejavu-core jackd2 x11-utils openbox xdotool x11-apps jalv
    dpkg-dev help2man lintian
    lv2-dev sordi
)
# The sanitizer builds and the fuzzer.
TALVO_DEB_PACKAGES_SANITIZE=(
    clang libclang-rt-14-dev
)
# The plug-ins that scripts/bench.sh measures TALVO against (LV2, into /usr/lib/lv2).
TALVO_DEB_PACKAGES_PEERS=(
    x42-plugins calf-plugins zam-plugins
)

# talvo_install_packages PACKAGE...
talvo_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    talvo_log "installing Debian packages: ${missing[*]}"
    talvo_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    talvo_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
}

# The Debian archive's address is read from this machine's own apt sources, never written here.
talvo_debian_uri() {
    local uri=""
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i !~ /security/) { print $i; exit } }' \
            /etc/apt/sources.list.d/debian.sources)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { if ($i !~ /security/) { print $i; exit } else break } }' \
            /etc/apt/sources.list)
    fi
    if [ -z "$uri" ]; then
        for f in /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { if ($i !~ /security/) { print $i; exit } else break } }' "$f")
            [ -n "$uri" ] && break
        done
    fi
    printf '%s' "$uri"
}

talvo_fetch_juce() {
    local cache="${TALVO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/talvo}"
    local root="$cache/juce8"
    if [ -d "$root/usr/share/juce/modules/juce_core" ] && ls -d "$root"/usr/lib/*/cmake/JUCE-8* >/dev/null 2>&1; then
        export JUCE_ROOT="$root"
        return 0
    fi
    local uri
    uri=$(talvo_debian_uri)
    if [ -z "$uri" ]; then
        talvo_log "could not find a Debian archive address in this machine's apt sources"
        return 1
    fi
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [ -f "$keyring" ] || { talvo_log "missing $keyring (package debian-archive-keyring)"; return 1; }

    talvo_log "fetching JUCE 8 module sources into $root"
    local work="$cache/apt-trixie"
    rm -rf "$work"
    mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
    cat > "$work/sources/trixie.sources" <<SRC
Types: deb
URIs: $uri
Suites: trixie
Components: main
Signed-By: $keyring
SRC
    local opts=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$work/sources"
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
        -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    apt-get "${opts[@]}" update -q >&2 || { talvo_log "apt-get update (trixie lists) failed"; return 1; }
    (cd "$work/debs" && apt-get "${opts[@]}" download juce-modules-source-data juce-modules-source >&2) \
        || { talvo_log "apt-get download of JUCE failed"; return 1; }
    rm -rf "$root.tmp"
    mkdir -p "$root.tmp"
    local deb
    for deb in "$work"/debs/*.deb; do
        dpkg -x "$deb" "$root.tmp"
    done
    rm -rf "$root"
    mv "$root.tmp" "$root"
    rm -rf "$work"
    export JUCE_ROOT="$root"
}

# talvo_setup [run|test|sanitize|bench]: what scripts/run.sh, scripts/test.sh,
# scripts/test.sh --sanitize or scripts/bench.sh needs (default: run).
talvo_setup() {
    local packages=("${TALVO_DEB_PACKAGES_BUILD[@]}")
    case "${1:-run}" in
        run) ;;
        bench) packages+=("${TALVO_DEB_PACKAGES_PEERS[@]}") ;;
        test) packages+=("${TALVO_DEB_PACKAGES_TEST[@]}") ;;
        sanitize) packages+=("${TALVO_DEB_PACKAGES_TEST[@]}" "${TALVO_DEB_PACKAGES_SANITIZE[@]}") ;;
        *) talvo_log "talvo_setup: unknown role '$1'"; return 1 ;;
    esac
    talvo_install_packages "${packages[@]}" || return 1
    talvo_fetch_juce || return 1
    talvo_log "JUCE at $JUCE_ROOT"
}
