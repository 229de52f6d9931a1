#!/usr/bin/env bash
# Prepares a Debian 12 machine to build KOVA: the system libraries JUCE links,
# the build and test tools, JUCE 8 from Debian's source package and the three
# Poppins typefaces. Run as root; safe to run again, and quick when all is there.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache="$top/.cache"
mkdir -p "$cache"

juce_version="8.0.6+ds-2"
juce_dsc="juce_${juce_version}.dsc"
juce_dsc_sha256="875f60aa9810331de2b41dcc3b2d3af86dbcb8bbb4571b30d26e34cc3f96db58"
juce_dir="$cache/juce-${juce_version}"

fonts_pkg="@expo-google-fonts/poppins@0.4.1"
fonts_tgz="expo-google-fonts-poppins-0.4.1.tgz"
fonts_sha256="de5ee7515fec3f68ce73aea4ceec8dee1d51434a3791bcdf1b994e76385a3c89"
fonts_dir="$cache/fonts"

packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev xz-utils ca-certificates
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

command -v npm >/dev/null || { echo "setup: npm is needed to fetch the typefaces" >&2; exit 1; }

# JUCE 8 as Debian packages it: the tarball has the bundled codecs removed and
# only builds once Debian's patches (applied by dpkg-source) point it at the
# system libraries. A private apt state keeps trixie out of the machine's sources.
if [[ ! -f "$juce_dir/modules/juce_core/juce_core.h" ]]; then
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null | grep -m1 -E '/debian/?$' || true)
    if [[ -z "$mirror" ]]; then
        mirror=$(grep -rhoE '^(URIs:|deb)[[:space:]]+[^[:space:]]+/debian/?([[:space:]]|$)' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null \
                 | awk '{ print $2 }' | head -n 1 || true)
    fi
    [[ -n "$mirror" ]] || { echo "setup: no Debian mirror found in the apt configuration" >&2; exit 1; }

    apt_root="$cache/apt"
    rm -rf "$apt_root"
    mkdir -p "$apt_root/lists/partial" "$apt_root/archives/partial" "$apt_root/download"
    : > "$apt_root/status"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} trixie main" > "$apt_root/sources.list"
    apt_opts=(-o "Dir::Etc::SourceList=$apt_root/sources.list" -o Dir::Etc::SourceParts=/dev/null
              -o "Dir::State=$apt_root" -o "Dir::State::Lists=$apt_root/lists" -o "Dir::State::status=$apt_root/status"
              -o "Dir::Cache=$apt_root" -o "Dir::Cache::archives=$apt_root/archives" -o APT::Sandbox::User=root)
    apt-get "${apt_opts[@]}" -qq update
    (cd "$apt_root/download" && apt-get "${apt_opts[@]}" -qq source --download-only "juce=$juce_version")
    echo "$juce_dsc_sha256  $apt_root/download/$juce_dsc" | sha256sum -c --quiet -
    rm -rf "$juce_dir.tmp"
    # dpkg-source checks the tarballs against the checksums in the verified .dsc.
    dpkg-source --require-strong-checksums -x "$apt_root/download/$juce_dsc" "$juce_dir.tmp" >/dev/null
    rm -rf "$juce_dir"
    mv "$juce_dir.tmp" "$juce_dir"
    rm -rf "$apt_root"
fi

if [[ ! -f "$fonts_dir/Poppins-Bold.ttf" ]]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && npm pack --silent "$fonts_pkg" >/dev/null)
    echo "$fonts_sha256  $tmp/$fonts_tgz" | sha256sum -c --quiet -
    tar -xzf "$tmp/$fonts_tgz" -C "$tmp"
    mkdir -p "$fonts_dir"
    cp "$tmp/package/400Regular/Poppins_400Regular.ttf" "$fonts_dir/Poppins-Regular.ttf"
    cp "$tmp/package/500Medium/Poppins_500Medium.ttf"   "$fonts_dir/Poppins-Medium.ttf"
    cp "$tmp/package/700Bold/Poppins_700Bold.ttf"       "$fonts_dir/Poppins-Bold.ttf"
fi

echo "setup: ready (JUCE in $juce_dir, fonts in $fonts_dir)"
