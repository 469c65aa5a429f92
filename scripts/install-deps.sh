#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need, only those missing.
# Usage: scripts/install-deps.sh [run|web|test]   (default: test, which is a superset of the others)
set -euo pipefail

run_pkgs=(g++ cmake make pkg-config libsdl2-dev libgl-dev libegl-dev libx11-dev libstb-dev
          libdecor-0-plugin-1-cairo  # title bars on native Wayland (SDL draws them through libdecor)
          xvfb xdotool x11-utils imagemagick)
# The web pages (./run.sh web): Debian's emscripten, and chromium with its DevTools protocol for the
# screenshots and the web tests.
web_pkgs=(emscripten chromium python3-websocket)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev libpng-dev locales libcairo2-dev valgrind clang-14
           libclang-rt-14-dev bsdutils
           openbox xfwm4 wmctrl dbus-x11 weston  # real window managers and a Wayland compositor for the tests
           xserver-xorg-core xserver-xorg-video-dummy libxrandr-dev  # a display with more than one mode
           desktop-file-utils
           g++-mingw-w64-x86-64-posix wine64  # the Windows build and its tests
           g++-aarch64-linux-gnu qemu-user libsdl2-dev:arm64 libgl-dev:arm64 libegl-dev:arm64 libopengl-dev:arm64
           libglvnd-dev:arm64 libx11-dev:arm64 libgtest-dev:arm64)  # the 64-bit ARM build, its tests under qemu

case "${1:-test}" in
  run)  wanted=("${run_pkgs[@]}") ;;
  web)  wanted=("${run_pkgs[@]}" "${web_pkgs[@]}") ;;
  test) wanted=("${run_pkgs[@]}" "${web_pkgs[@]}" "${test_pkgs[@]}") ;;
  *)    echo "usage: $0 [run|web|test]" >&2; exit 2 ;;
esac

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

# The arm64 libraries come through multiarch.
if [[ "${1:-test}" == test && " $(dpkg --print-foreign-architectures | tr '\n' ' ') " != *" arm64 "* ]]; then
  echo "adding the arm64 architecture (multiarch) for the ARM cross build" >&2
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
fi

# A plain name means this machine's own architecture (or an architecture-independent package);
# with another architecture's copy installed too, dpkg lists both.
native=$(dpkg --print-architecture)
installed() {
  local name=$1 arch
  if [[ "$name" == *:* ]]; then arch=${name##*:}; name=${name%%:*}; else arch=$native; fi
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    grep -Eq "^($arch|all) install ok installed$"
}
missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing: ${missing[*]}" >&2
  if [[ ${#sudo_cmd[@]} -gt 0 ]] && ! command -v sudo >/dev/null; then
    echo "need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The caption tests read the thousands separator of real locales.
if [[ "${1:-test}" == test ]]; then
  for name in de_DE fr_FR en_US; do
    if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
      echo "generating locale $name.UTF-8" >&2
      "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
fi
