#!/usr/bin/env bash
# Tries the two commands as a new user would, on a bare Debian: builds a minbase system with
# debootstrap from this machine's own apt mirror, puts a clean clone of this repository's current
# commit (committed work only) into it, and runs ./run.sh (there is no display: it shows the
# program on its private virtual X server) and, with "test", then ./test.sh, each timed.
# Everything it mounted is unmounted and the system removed afterwards, also on failure or
# interrupt; nothing is removed while anything is still mounted under it.
#   scripts/fresh-debian.sh RELEASE [run|test]    RELEASE: bookworm, trixie, ...  (default: test)
# The system goes under TREEVIEW_FRESH_DIR (default /var/tmp), the commands' output also into a log
# beside it, which stays only when something failed. Needs root, debootstrap and the mirror; exits
# 77 with the reason when one is missing (a skip for ctest), else with the first failing command's
# status. Inside a system it made it does nothing (a skip): ./test.sh there runs this too.
set -euo pipefail

release=${1:-}
what=${2:-test}
if [[ -z "$release" || ( "$what" != run && "$what" != test ) ]]; then
  echo "usage: $0 RELEASE [run|test]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
base=${TREEVIEW_FRESH_DIR:-/var/tmp}

skip() { echo "skipped: $*" >&2; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "needs root (debootstrap, mount, chroot)"
command -v debootstrap >/dev/null || skip "no debootstrap (apt-get install debootstrap)"
[[ -e /usr/share/debootstrap/scripts/$release ]] || skip "this debootstrap does not know $release"
[[ ! -e /etc/treeview-fresh-system ]] || skip "already inside a fresh system made by this script"
command -v git >/dev/null || skip "no git to clone the repository"
git -C "$repo" rev-parse -q --verify HEAD >/dev/null 2>&1 || skip "$repo is not a git repository with a commit"

# The first archive URI of this machine's apt sources (deb822 or one-line form).
mirror=
if [[ -r /etc/apt/sources.list.d/debian.sources ]]; then
  mirror=$(awk '/^URIs:/ && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
fi
if [[ -z "$mirror" && -r /etc/apt/sources.list ]]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }' \
    /etc/apt/sources.list)
fi
[[ -n "$mirror" ]] || skip "no Debian mirror in this machine's apt sources"
wget -q -T 20 -t 2 --spider "$mirror/dists/$release/Release" || skip "mirror $mirror has no $release (or is out of reach)"

commit=$(git -C "$repo" rev-parse HEAD)
if [[ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]]; then
  echo "note: uncommitted changes in $repo are not part of the try (commit $commit)" >&2
fi

mkdir -p "$base"
dir=$(mktemp -d "$base/treeview-fresh-$release.XXXXXX")
chmod 755 "$dir"  # the system's root: its own users (apt's _apt among them) must reach into it
log="$dir.log"
: >"$log"

mounts_under() {  # mount points at or below $dir, deepest first
  awk -v d="$dir" '{ m = $5; gsub(/\\040/, " ", m); if (m == d || index(m, d "/") == 1) print m }' /proc/self/mountinfo |
    awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2-
}
cleanup() {
  local status=$? p m
  trap - EXIT INT TERM
  # Whatever still runs inside the system (a server a test left behind) would keep it busy.
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$dir" ]] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  while read -r m; do
    [[ -n "$m" ]] && umount -l "$m"
  done < <(mounts_under)
  if [[ -n "$(mounts_under)" ]]; then
    echo "still mounted under $dir, not removed:" >&2
    mounts_under >&2
    exit 1
  fi
  rm -rf --one-file-system "$dir"
  if [[ $status -eq 0 ]]; then
    rm -f "$log"
    echo "removed $dir" >&2
  else
    echo "removed $dir; the output is kept in $log" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

timed() {  # name, command...: runs, logs, and reports status and seconds
  local name=$1 start status
  shift
  start=$(date +%s)
  echo "== $name" >>"$log"
  set +e
  "$@" 2>&1 | tee -a "$log"
  status=${PIPESTATUS[0]}
  set -e
  echo "$release: $name: exit $status in $(($(date +%s) - start)) s" | tee -a "$log" >&2
  return "$status"
}

timed "debootstrap --variant=minbase" debootstrap --variant=minbase "$release" "$dir" "$mirror" >/dev/null

# The release's own suites from the same mirror, as this machine's sources give them.
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [[ -r /etc/apt/sources.list.d/debian.sources && -n "$host_codename" ]]; then
  sed -E "s/\b$host_codename\b/$release/g" /etc/apt/sources.list.d/debian.sources >"$dir/etc/apt/sources.list.d/debian.sources"
  rm -f "$dir/etc/apt/sources.list"
fi
cp /etc/resolv.conf "$dir/etc/resolv.conf"
printf '#!/bin/sh\n# no daemons start in this system\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
chmod 755 "$dir/usr/sbin/policy-rc.d"
echo "$commit" >"$dir/etc/treeview-fresh-system"

for m in proc sys dev dev/pts; do
  case $m in
    proc) mount -t proc proc "$dir/proc" ;;
    *) mount --bind "/$m" "$dir/$m" && mount --make-private "$dir/$m" ;;
  esac
done
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dir/dev/shm"

git clone -q --no-local --no-checkout "$repo" "$dir/root/treeview"
git -C "$dir/root/treeview" checkout -q --detach "$commit"
echo "$release: clean clone of $commit" >&2

inside() {
  chroot "$dir" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/treeview && $1"
}
timed ./run.sh inside ./run.sh
if [[ "$what" == test ]]; then
  timed ./test.sh inside ./test.sh
  grep -E '^[0-9]+% tests passed|tests failed out of|^\s+[0-9]+ - .*\((Failed|Timeout|Not Run|Subprocess)' "$log" >&2 || true
fi
