#!/bin/sh
# deb_test.sh CPACK BUILD_DIR VERSION ARCH TRIPLET [EMULATOR ARGS...]
# Makes the build's .deb with cpack and checks it as a user's system would take it: its name and
# control fields, its file list (exactly), stripped programs, Depends equal to the packages that
# hold the libraries the programs link (readelf NEEDED, dpkg -S in the TRIPLET's library folders)
# and those SDL opens at run time, hardened programs (PIE, RELRO, BIND_NOW, stack protector,
# FORTIFY), man pages that man reads without a warning, lintian without errors or warnings, and its
# treeview_snapshot, run from the unpacked tree (under EMULATOR for a cross build), answering as
# the build's own does.
set -eu
cpack=$1
build=$2
version=$3
arch=$4
triplet=$5
shift 5
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
bad() { echo "FAIL: $*"; status=1; }

(umask 077 && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$dir/out") >"$dir/cpack.log" 2>&1 || {
  cat "$dir/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
}
deb="$dir/out/treeview_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$dir/out"; echo "FAIL: no $(basename "$deb")"; exit 1; }
echo "made $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = treeview ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture is '$(field Architecture)'"
[ "$(field Recommends)" = libdecor-0-plugin-1-cairo ] || bad "Recommends is '$(field Recommends)'"

# Every file, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$dir/files"
{
  for program in treeview_gdi treeview_gl treeview_snapshot; do echo "usr/bin/$program"; done
  for viewer in treeview_gdi treeview_gl; do echo "usr/share/applications/$viewer.desktop"; done
  echo usr/share/doc/treeview/changelog.gz
  echo usr/share/doc/treeview/copyright
  for size in 16 24 32 48 64 128 256; do
    for viewer in treeview_gdi treeview_gl; do echo "usr/share/icons/hicolor/${size}x${size}/apps/$viewer.png"; done
  done
  echo usr/share/man/man1/treeview_snapshot.1.gz
  echo usr/share/man/man6/treeview_gdi.6.gz
  echo usr/share/man/man6/treeview_gl.6.gz
  for viewer in treeview_gdi treeview_gl; do echo "usr/share/metainfo/org.example.$viewer.metainfo.xml"; done
} | sort >"$dir/expected"
if ! cmp -s "$dir/files" "$dir/expected"; then
  bad "the package's files differ from the expected list (< package, > expected):"
  diff "$dir/files" "$dir/expected" || true
fi

# Modes as dpkg-deb gives them, whatever the umask of whoever packaged (the test runs cpack under
# umask 077): every folder 0755, the programs 0755, every other file 0644; root owns everything.
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" || $1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" ||
                         $2 != "root/root" || $1 == "-rwxr-xr-x" && $6 !~ /^\.\/usr\/bin\//' >"$dir/modes"
[ -s "$dir/modes" ] && { bad "entries of another mode or owner:"; cat "$dir/modes"; }

root="$dir/root"
dpkg-deb -x "$deb" "$root"
# Depends as the package says it: the names, without versions or alternatives.
field Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep . | sort -u >"$dir/depends"
owner_of() {  # library file name -> the installed package that holds it in the TRIPLET's folders
  for folder in "/lib/$triplet" "/usr/lib/$triplet"; do
    owner=$(dpkg -S "$folder/$1" 2>/dev/null | sed 's/[:,].*//') && [ -n "$owner" ] && echo "$owner" && return 0
  done
  return 1
}
: >"$dir/wanted"
for program in "$root"/usr/bin/*; do
  readelf -S "$program" | grep -q '\.symtab' && bad "$(basename "$program") is not stripped"
  # Hardened (lintian has no tag for a missing stack protector): PIE, RELRO, BIND_NOW, the stack
  # protector and FORTIFY's checked calls.
  readelf -d "$program" | grep -q 'FLAGS_1.*NOW.*PIE' || bad "$(basename "$program") is not a PIE bound at once"
  readelf -lW "$program" | grep -q GNU_RELRO || bad "$(basename "$program") has no RELRO segment"
  readelf --dyn-syms -W "$program" | grep -q ' __stack_chk_fail' || bad "$(basename "$program") has no stack protector"
  readelf --dyn-syms -W "$program" | grep -q '__[a-z_]*_chk@' || bad "$(basename "$program") calls no FORTIFY checked function"
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owner_of "$library" >>"$dir/wanted" || bad "$(basename "$program") links $library, which no installed package holds"
  done
done
# What SDL opens by name at run time for OpenGL and EGL, X11 and its extensions, Wayland, the
# keyboard map and the title bars: a system without these packages cannot show the windows.
for library in libGL.so.1 libEGL.so.1 libOpenGL.so.0 libX11.so.6 libXext.so.6 libXcursor.so.1 libXi.so.6 \
    libXfixes.so.3 libXrandr.so.2 libXss.so.1 libwayland-client.so.0 libwayland-cursor.so.0 libwayland-egl.so.1 \
    libxkbcommon.so.0 libdecor-0.so.0; do
  owner_of "$library" >>"$dir/wanted" || bad "no installed package holds $library"
done
sort -u -o "$dir/wanted" "$dir/wanted"
if cmp -s "$dir/depends" "$dir/wanted"; then
  echo "Depends: $(tr '\n' ' ' <"$dir/depends")= the packages of the linked libraries and of those SDL opens"
else
  bad "Depends differs from the packages of the linked libraries and of those SDL opens (< Depends, > wanted):"
  diff "$dir/depends" "$dir/wanted" || true
fi

for page in "$root"/usr/share/man/man*/*.gz; do
  gzip -t "$page" || bad "$page is not gzip"
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || bad "man warns on $(basename "$page"): $warnings"
  fi
done

# What software centres read: valid AppStream metadata, warnings and pedantic remarks included,
# each naming its desktop entry, and its release the package's version on the changelog's date.
if command -v appstreamcli >/dev/null; then
  changelog_date=$(zcat "$root/usr/share/doc/treeview/changelog.gz" | sed -n 's/^ -- .*  //p' | head -n 1)
  changelog_date=$(date -u -d "$changelog_date" +%Y-%m-%d)
  for viewer in treeview_gdi treeview_gl; do
    metainfo="$root/usr/share/metainfo/org.example.$viewer.metainfo.xml"
    appstreamcli validate --no-net --pedantic --explain "$metainfo" >"$dir/appstream.log" 2>&1 ||
      { cat "$dir/appstream.log"; bad "appstreamcli finds fault with $(basename "$metainfo")"; }
    grep -qF "<launchable type=\"desktop-id\">$viewer.desktop</launchable>" "$metainfo" ||
      bad "$(basename "$metainfo") launches another desktop entry"
    grep -qF "<release version=\"$version\" date=\"$changelog_date\"/>" "$metainfo" ||
      bad "$(basename "$metainfo"): its release is not $version of $changelog_date: $(grep '<release ' "$metainfo")"
  done
  echo "AppStream metadata: valid (pedantic), release $version of $changelog_date"
else
  bad "appstreamcli is not installed (scripts/install-deps.sh test installs appstream)"
fi

if command -v lintian >/dev/null; then
  # Root is fine here: lintian only reads the file.
  if lintian -I --pedantic --fail-on error,warning "$deb" >"$dir/lintian.log" 2>&1; then
    echo "lintian: no errors, no warnings"
  else
    grep -v 'running with root privileges' "$dir/lintian.log"
    bad "lintian reports errors or warnings"
  fi
  # The programs are built as hardened as Debian's own: no hardening tag at any level.
  if grep ' hardening-' "$dir/lintian.log"; then bad "lintian finds the programs less hardened than Debian's"; fi
  # Stripped as dh_strip strips: no .comment or .note section left for its pedantic tag.
  if grep ' binary-has-unneeded-section' "$dir/lintian.log"; then bad "the programs keep sections dh_strip removes"; fi
else
  bad "lintian is not installed (scripts/install-deps.sh test installs it)"
fi

# The unpacked program answers as the build's own does.
snapshot="$root/usr/bin/treeview_snapshot"
[ "$("$@" "$snapshot" --version)" = "treeview_snapshot $version" ] || bad "--version says '$("$@" "$snapshot" --version)'"
"$@" "$snapshot" --squares gdi 3 >"$dir/packaged.txt" || bad "the packaged --squares gdi 3 failed"
"$@" "$build/treeview_snapshot" --squares gdi 3 >"$dir/built.txt"
cmp -s "$dir/packaged.txt" "$dir/built.txt" || bad "the packaged --squares gdi 3 differs from the build's"
"$@" "$snapshot" gdi 2 "$dir/packaged.png" || bad "the packaged treeview_snapshot gdi 2 failed"
"$@" "$build/treeview_snapshot" gdi 2 "$dir/built.png"
cmp -s "$dir/packaged.png" "$dir/built.png" || bad "the packaged gdi 2 picture differs from the build's"
[ $status -eq 0 ] && echo "the package's treeview_snapshot draws as the build's"
exit $status
