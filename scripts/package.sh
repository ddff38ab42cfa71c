#!/usr/bin/env bash
# Builds the Debian package talvo_<version>_amd64.deb from a Release build:
#   /usr/lib/vst3/TALVO.vst3, /usr/lib/lv2/TALVO.lv2      the plug-ins
#   /usr/lib/lv2/TALVO-presets.lv2,                      their factory presets (LV2 bundle,
#   /usr/share/vst3/presets/<vendor>/<plug-in>/          VST3 preset files)
#   /usr/bin/talvo                                       the Standalone application, with
#   /usr/share/applications/talvo.desktop                its desktop entry and
#   /usr/share/icons/hicolor/256x256/apps/talvo.png      its icon (drawn by talvo_artwork)
#   /usr/bin/talvo-render, the manual pages of both programs, the licence and the changelog,
#   and lintian's override for the expat the plug-ins carry inside on purpose.
#
#   scripts/package.sh [BUILD_DIR]     default BUILD_DIR: build/release; the package is written
#                                      into BUILD_DIR/package/ and checked with lintian
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
build="${1:-build/release}"
[ $# -le 1 ] || { echo "usage: scripts/package.sh [BUILD_DIR]" >&2; exit 2; }
case "$build" in /*) ;; *) build="$repo/$build" ;; esac

say() { printf '[package] %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

artefacts="$build/talvo_artefacts/Release"
inputs=("$artefacts/VST3/TALVO.vst3/Contents/x86_64-linux/TALVO.so" "$artefacts/LV2/TALVO.lv2/manifest.ttl"
    "$artefacts/LV2/TALVO.lv2/libTALVO.so" "$artefacts/Standalone/TALVO" "$build/tools/render/talvo-render"
    "$build/tools/artwork/talvo_artwork" "$build/presets/TALVO-presets.lv2/manifest.ttl" "$build/presets/vst3")
for f in "${inputs[@]}"; do
    [ -e "$f" ] || die "no Release build in $build ($f is missing): build it first with scripts/run.sh"
done
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" 2>/dev/null \
    || die "$build is not a Release build: build it first with scripts/run.sh"
for tool in dpkg-deb dpkg-shlibdeps help2man strip; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (Debian packages dpkg-dev, help2man, binutils)"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
changelog_version=$(sed -n '1s/^talvo (\([^)]*\)).*/\1/p' packaging/changelog)
[ "$changelog_version" = "$version" ] \
    || die "packaging/changelog starts with version '$changelog_version' but the project is $version: add an entry"
arch=$(dpkg --print-architecture)
name="talvo_${version}_${arch}"

out="$build/package"
stage="$out/$name"
umask 022
rm -rf "$stage" "$out/$name.deb"
mkdir -p "$stage/DEBIAN"

# The files.
install -d "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/usr/share/vst3/presets" "$stage/usr/share/applications" \
    "$stage/usr/share/icons/hicolor/256x256/apps" "$stage/usr/share/man/man1" "$stage/usr/share/doc/talvo"
cp -R "$artefacts/VST3/TALVO.vst3" "$stage/usr/lib/vst3/"
cp -R "$artefacts/LV2/TALVO.lv2" "$stage/usr/lib/lv2/"
cp -R "$build/presets/TALVO-presets.lv2" "$stage/usr/lib/lv2/"
cp -R "$build/presets/vst3/." "$stage/usr/share/vst3/presets/"
install -m 0755 "$artefacts/Standalone/TALVO" "$stage/usr/bin/talvo"
install -m 0755 "$build/tools/render/talvo-render" "$stage/usr/bin/talvo-render"
find "$stage/usr/lib" "$stage/usr/share/vst3" -type d -exec chmod 0755 {} +
find "$stage/usr/lib" "$stage/usr/share/vst3" -type f -exec chmod 0644 {} +
for binary in "$stage/usr/bin/talvo" "$stage/usr/bin/talvo-render" \
              "$stage/usr/lib/vst3/TALVO.vst3/Contents/x86_64-linux/TALVO.so" "$stage/usr/lib/lv2/TALVO.lv2/libTALVO.so"; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$binary"
done
install -m 0644 packaging/talvo.desktop "$stage/usr/share/applications/talvo.desktop"
"$build/tools/artwork/talvo_artwork" --icon "$stage/usr/share/icons/hicolor/256x256/apps/talvo.png"
chmod 0644 "$stage/usr/share/icons/hicolor/256x256/apps/talvo.png"
gzip -9n < packaging/talvo.1 > "$stage/usr/share/man/man1/talvo.1.gz"
help2man --no-info --no-discard-stderr --version-string="$version" --section=1 \
    --name="render audio files through the TALVO tone shaper" --include=packaging/talvo-render.h2m \
    "$build/tools/render/talvo-render" \
    | gzip -9n > "$stage/usr/share/man/man1/talvo-render.1.gz"
install -m 0644 packaging/copyright "$stage/usr/share/doc/talvo/copyright"
install -d "$stage/usr/share/lintian/overrides"
install -m 0644 packaging/lintian-overrides "$stage/usr/share/lintian/overrides/talvo"
gzip -9n < packaging/changelog > "$stage/usr/share/doc/talvo/changelog.gz"
chmod 0644 "$stage/usr/share/man/man1/talvo.1.gz" "$stage/usr/share/man/man1/talvo-render.1.gz" "$stage/usr/share/doc/talvo/changelog.gz"

# The dependencies: the shared libraries the binaries link, as dpkg-shlibdeps finds them.
shlib_work=$(mktemp -d)
trap 'rm -rf "$shlib_work"' EXIT
mkdir -p "$shlib_work/debian"
printf 'Source: talvo\n\nPackage: talvo\nArchitecture: any\n' > "$shlib_work/debian/control"
depends=$(cd "$shlib_work" && dpkg-shlibdeps -O -e"$stage/usr/bin/talvo" -e"$stage/usr/bin/talvo-render" \
    -e"$stage/usr/lib/vst3/TALVO.vst3/Contents/x86_64-linux/TALVO.so" \
    -e"$stage/usr/lib/lv2/TALVO.lv2/libTALVO.so" 2>"$shlib_work/warnings" | sed -n 's/^shlibs:Depends=//p') || true
[ -n "$depends" ] || { cat "$shlib_work/warnings" >&2; die "dpkg-shlibdeps found no dependencies"; }
# JUCE opens the X11 libraries at run time (for the editor and the application's window), so
# no linker record shows them.
depends="$depends, libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1"
# The Standalone opens JACK's library at run time too, when it is there (JACK in its audio
# settings, beside ALSA); without it the application still runs on ALSA, so it is recommended
# only (the alternatives as JACK's own library package declares them).
recommends="libjack-jackd2-0 | libjack-0.125"

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" <<CONTROL
Package: talvo
Version: $version
Architecture: $arch
Maintainer: Talvo Audio <packages@talvo-audio.invalid>
Installed-Size: $installed_size
Depends: $depends
Recommends: $recommends
Section: sound
Priority: optional
Description: fixed-band tone shaper with analogue-style colour (VST3, LV2)
 TALVO is an audio effect plug-in: a low shelf at 80 Hz, bells at 500 Hz and
 2 kHz, a high shelf at 12 kHz and a spectral tilt around 650 Hz (each
 +/-6 dB), a four-times oversampled saturation, an output gain and input and
 output level meters.
 .
 This package holds the VST3 and LV2 plug-ins, the Standalone application
 (talvo, on ALSA or JACK) and talvo-render, which runs audio files through
 the same processor from the command line.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/$name.deb" >/dev/null
say "wrote $out/$name.deb"

if command -v lintian >/dev/null 2>&1; then
    # Errors fail the package; warnings are shown (the accepted ones are explained in the README).
    lintian --fail-on error "$out/$name.deb" >&2 \
        || die "lintian reports errors in $out/$name.deb"
    say "lintian: no errors"
else
    say "lintian not installed: package not checked (Debian package lintian)"
fi
echo "$out/$name.deb"
