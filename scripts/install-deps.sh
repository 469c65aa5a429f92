#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need, only those missing.
# Usage: scripts/install-deps.sh [run|web|test|desktops|load]   (default: test, a superset of run and
# web; desktops adds to test KWin and mutter, large Wayland desktops, which ./test.sh --desktops tests;
# load adds to test stress-ng, which scripts/suite-under-load.sh keeps every core busy with)
set -euo pipefail

run_pkgs=(g++ cmake make pkg-config libsdl2-dev libgl-dev libegl-dev libx11-dev libstb-dev
          libwayland-dev  # the GDI mode's window thread waits on SDL's Wayland connection
          libopengl-dev  # libOpenGL.so, which CMake's OpenGL component needs; no other -dev package brings it
          libdecor-0-plugin-1-cairo  # title bars on native Wayland (SDL draws them through libdecor)
          xvfb xdotool x11-utils imagemagick)
# The web pages (./run.sh web): Debian's emscripten, and chromium with its DevTools protocol for the
# screenshots and the web tests.
web_pkgs=(emscripten chromium python3-websocket)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev libpng-dev locales libcairo2-dev valgrind
           ninja-build  # the unit preset's generator: it builds on every core without being told how many
           clang  # the system's own clang (its libFuzzer and sanitizer runtimes follow below)
           bsdutils debootstrap
           openbox xfwm4 wmctrl dbus-x11 weston  # real window managers and a Wayland compositor for the tests
           i3-wm herbstluftwm xmonad fluxbox icewm  # tiling and other managers' sizes (tiling_tests)
           marco mate-settings-daemon-common  # MATE's manager; it ends at its start without the latter's mouse schema
           sway wtype grim jq  # sway headless: its tree read with jq, keys typed, screenshots
           cage xwayland  # a Wayland kiosk, natively and through its Xwayland (kiosk tests)
           xserver-xorg-core xserver-xorg-video-dummy libxrandr-dev  # a display with more than one mode
           desktop-file-utils
           mesa-vulkan-drivers  # zink over lavapipe, for its driver-table test
           g++-mingw-w64-x86-64-posix wine64  # the Windows build and its tests
           icoutils  # the Windows viewers' icons (icotool), checked with wrestool
           libxml2-utils  # xmllint reads the manifests embedded in the Windows programs (zip_test.sh)
           g++-aarch64-linux-gnu qemu-user libsdl2-dev:arm64 libgl-dev:arm64 libegl-dev:arm64 libopengl-dev:arm64
           libglvnd-dev:arm64 libx11-dev:arm64 libwayland-dev:arm64 libgtest-dev:arm64  # the 64-bit ARM build, its tests under qemu
           dpkg-dev file lintian man-db  # the .deb (cpack runs dpkg-shlibdeps and file) and its checks
           appstream  # appstreamcli validates the software centres' metadata in the .deb
           git  # the reproducibility test builds the commit from two clones
           firefox-esr  # the web pages in Firefox (its own WebDriver BiDi, on Xvfb: no WebGL headless)
           webkit2gtk-driver  # the web pages in WebKitGTK (WebKitWebDriver with its MiniBrowser, on Xvfb)
           brotli)  # the pages' .wasm sizes as a server compresses them (docs/web.md)

# About 510 MB more on this machine kind (apt-get's figures: KWin with its title bars 296 MB,
# mutter 214 MB).
desktop_pkgs=(kwin-wayland breeze dbus-daemon libglib2.0-bin mutter)

mode=${1:-test}
case "$mode" in
  run)      wanted=("${run_pkgs[@]}") ;;
  web)      wanted=("${run_pkgs[@]}" "${web_pkgs[@]}") ;;
  test)     wanted=("${run_pkgs[@]}" "${web_pkgs[@]}" "${test_pkgs[@]}") ;;
  desktops) wanted=("${run_pkgs[@]}" "${web_pkgs[@]}" "${test_pkgs[@]}" "${desktop_pkgs[@]}"); mode=test ;;
  load)     wanted=("${run_pkgs[@]}" "${web_pkgs[@]}" "${test_pkgs[@]}" stress-ng); mode=test ;;
  *)        echo "usage: $0 [run|web|test|desktops|load]" >&2; exit 2 ;;
esac

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
# As root, or through sudo, whose env_reset would drop an exported variable: apt and debconf get
# their settings on the command line. No questions (keyboard-configuration asks one on a
# terminal), and the messages in English, as the summary below reads them.
as_root() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive DEBCONF_NONINTERACTIVE_SEEN=true LC_ALL=C.UTF-8 "$@"; }

# A plain name means this machine's own architecture (or an architecture-independent package);
# with another architecture's copy installed too, dpkg lists both.
native=$(dpkg --print-architecture)
installed() {
  local name=$1 arch
  if [[ "$name" == *:* ]]; then arch=${name##*:}; name=${name%%:*}; else arch=$native; fi
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    grep -Eq "^($arch|all) install ok installed$"
}
install_missing() {
  local missing=() p
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  [[ ${#missing[@]} -gt 0 ]] || return 0
  # The first line of ./run.sh and ./test.sh: nothing is printed before it.
  echo "installing with apt-get: ${missing[*]}" >&2
  if [[ ${#sudo_cmd[@]} -gt 0 ]] && ! command -v sudo >/dev/null; then
    echo "need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  # The arm64 libraries come through multiarch.
  if [[ " $(dpkg --print-foreign-architectures | tr '\n' ' ') " != *" arm64 "* && " ${missing[*]} " == *:arm64* ]]; then
    echo "adding the arm64 architecture (multiarch) for the ARM cross build" >&2
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
  fi
  echo "updating the package lists (apt-get update)" >&2
  apt_logged update
  # What is coming: apt-get's own count and sizes (it answers no to its question).
  as_root apt-get -o DPkg::Lock::Timeout=900 install --no-install-recommends --assume-no "${missing[@]}" 2>/dev/null |
    sed -n 's/^\([0-9]* upgraded, [0-9]* newly installed\).*/\1/p; s/^Need to get \(.*\) of archives\./\1 to download/p;
            s/^After this operation, \(.*\) of additional disk space will be used\./\1 of disk/p' |
    paste -sd ';' | sed 's/;/, /g; s/^/apt-get: /' >&2 || true
  apt_logged install -y --no-install-recommends "${missing[@]}"
}
# apt-get ARGS, its output in a log shown only when it fails; meanwhile a line of progress from
# its status descriptor (what it downloads or installs, and how far it is) at most every 3 s.
apt_logged() {
  local log status
  log=$(mktemp)
  set +e
  as_root sh -c 'log=$1; shift; exec apt-get -o DPkg::Lock::Timeout=900 -o APT::Status-Fd=3 -o Dpkg::Use-Pty=0 "$@" 3>&1 >"$log" 2>&1' \
    sh "$log" "$@" | apt_progress
  status=${PIPESTATUS[0]}
  set -e
  if [[ $status -ne 0 ]]; then
    tail -n 40 "$log" >&2
    echo "apt-get $1 failed with status $status (its last lines above)" >&2
    rm -f "$log"
    exit "$status"
  fi
  rm -f "$log"
}
apt_progress() {  # dlstatus:N:PERCENT:TEXT, pmstatus:PACKAGE[:ARCH]:PERCENT:TEXT -> "   PERCENT% TEXT"
  local line last=$SECONDS shown=-10 current= pending= code
  while :; do
    if IFS= read -r -t 5 line; then
      [[ "$line" =~ ^(dl|pm)status:[^:]*(:[a-z0-9]+)?:([0-9]+)(\.[0-9]*)?:(.*)$ ]] || continue
      current=$(printf '  %3d%% %s' "${BASH_REMATCH[3]}" "${BASH_REMATCH[5]}")
      last=$SECONDS
      if (( SECONDS - shown >= 3 )); then echo "$current" >&2; shown=$SECONDS; pending=; else pending=$current; fi
    else
      code=$?
      ((code > 128)) || break  # the end of apt's output
      # Nothing new for a while (a long download or a trigger): say that it goes on.
      [[ -z "$current" ]] || echo "$current (still at it, $((SECONDS - last)) s)" >&2
      shown=$SECONDS
    fi
  done
  [[ -z "$pending" ]] || echo "$pending" >&2
}
# libFuzzer and the sanitizer runtimes of the system's clang (14 on Debian 12, 19 on 13): that of
# the clang installed, or of the one apt would install, so that the first line names it too.
clang_major() {
  local major
  major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p') || true
  [[ -n "$major" ]] || major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p') || true
  echo "${major%%$'\n'*}"
}
if [[ "$mode" == test ]]; then
  major=$(clang_major)
  [[ -z "$major" ]] || wanted+=("libclang-rt-$major-dev")
fi
install_missing "${wanted[@]}"
if [[ "$mode" == test && -z "${major:-}" ]]; then  # apt knew no clang before its update
  major=$(clang_major)
  if [[ -z "$major" ]]; then
    echo "cannot tell the version of clang: $(clang --version 2>&1 | head -n 1)" >&2
    exit 1
  fi
  install_missing "libclang-rt-$major-dev"
fi

# The caption tests read the thousands separator of real locales.
if [[ "$mode" == test ]]; then
  for name in de_DE fr_FR en_US; do
    if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
      echo "generating locale $name.UTF-8" >&2
      "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
    fi
  done
fi
