#!/bin/sh
# scripts_test.sh SOURCE_DIR: the install step's first line and ./run.sh --help, with stand-ins
# for dpkg, dpkg-query, apt-get, sudo and locale on PATH, so nothing is installed:
# - with a package missing, the first line printed is "installing with apt-get: PKG" and apt-get
#   installs exactly that package, as a normal user through a sudo that resets the environment
#   with DEBIAN_FRONTEND=noninteractive all the same; with none missing nothing is printed and
#   apt-get is not run;
# - ./run.sh --help and ./test.sh --help print their usage with status 0 and install nothing;
#   run.sh's lists gl, gdi and the screenshot taken without a display.
set -eu
source_dir=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
log="$stubs/apt-get.log"
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
# Every package is installed but the one named in MISSING_PACKAGE.
for last; do :; done
[ "$last" = "${MISSING_PACKAGE:-}" ] && exit 1
echo "all install ok installed"
EOF
cat >"$stubs/dpkg" <<'EOF'
#!/bin/sh
case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo arm64 ;;
  *) echo "dpkg $*" >>"$APT_LOG" ;;
esac
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$APT_LOG"
echo "frontend ${DEBIAN_FRONTEND:-unset}" >>"$APT_LOG"
EOF
# A normal user's sudo: its env_reset drops what the caller exported.
cat >"$stubs/sudo" <<'EOF'
#!/bin/sh
exec env -i PATH="$PATH" APT_LOG="$APT_LOG" "$@"
EOF
cat >"$stubs/id" <<'EOF'
#!/bin/sh
if [ "$1" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi
EOF
cat >"$stubs/locale" <<'EOF'
#!/bin/sh
printf '%s\n' C.utf8 de_DE.utf8 fr_FR.utf8 en_US.utf8
EOF
chmod +x "$stubs"/*
export APT_LOG="$log"
status=0
bad() { echo "FAIL: $*"; status=1; }

for mode in run test; do
  : >"$log"
  output=$(MISSING_PACKAGE=xdotool PATH="$stubs:$PATH" bash "$source_dir/scripts/install-deps.sh" $mode 2>&1) ||
    bad "install-deps.sh $mode failed: $output"
  first=$(printf '%s\n' "$output" | head -n 1)
  [ "$first" = "installing with apt-get: xdotool" ] || bad "install-deps.sh $mode: first line is '$first'"
  grep -Eq '^apt-get .* install .*xdotool$' "$log" || bad "install-deps.sh $mode: apt-get did not install xdotool: $(cat "$log")"
  # Through sudo too, apt-get runs with no frontend that could ask a question.
  frontends=$(sed -n 's/^frontend //p' "$log" | sort -u)
  [ "$frontends" = noninteractive ] || bad "install-deps.sh $mode: apt-get ran with DEBIAN_FRONTEND '$frontends'"

  : >"$log"
  output=$(PATH="$stubs:$PATH" bash "$source_dir/scripts/install-deps.sh" $mode 2>&1) ||
    bad "install-deps.sh $mode with nothing missing failed: $output"
  [ -z "$output" ] || bad "install-deps.sh $mode with nothing missing says '$output'"
  [ ! -s "$log" ] || bad "install-deps.sh $mode with nothing missing ran: $(cat "$log")"
done
[ $status -eq 0 ] && echo "install-deps.sh: the first line names what apt-get installs; silent when nothing is missing"

: >"$log"
for script in run.sh test.sh; do
  help=$(MISSING_PACKAGE=xdotool PATH="$stubs:$PATH" "$source_dir/$script" --help 2>&1) || bad "$script --help: status $?"
  printf '%s\n' "$help" | head -n 1 | grep -q "^usage: .*$script" || bad "$script --help does not start with its usage: $help"
done
[ ! -s "$log" ] || bad "--help installed: $(cat "$log")"
help=$(DISPLAY= WAYLAND_DISPLAY= "$source_dir/run.sh" --help)
for mode in '  gl ' '  gdi ' 'no display' 'screenshot' 'Here: no display'; do
  printf '%s\n' "$help" | grep -q -- "$mode" || bad "run.sh --help does not mention '$mode'"
done
"$source_dir/run.sh" --no-such-mode >/dev/null 2>&1 && bad "run.sh --no-such-mode succeeded"
[ $status -eq 0 ] && echo "run.sh and test.sh --help: usage, status 0, nothing installed"
exit $status
