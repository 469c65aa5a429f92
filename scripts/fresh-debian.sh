#!/usr/bin/env bash
# Tries what a new user meets, on a bare Debian: builds a minbase system with debootstrap from this
# machine's own apt mirror and, by the second argument,
#   run   puts a clean clone of this repository's current commit (committed work only) into it and
#         runs ./run.sh as a normal user with sudo at a terminal (a pseudo-terminal; there is no
#         display: it shows the program on its private virtual X server), timed;
#   test  the same, then ./test.sh the same way;
#   deb   installs nothing but the .deb DEB (apt-get install --no-install-recommends ./DEB) and
#         checks that treeview_snapshot there draws gl 1 and gdi 1 as REFERENCE (the build's own
#         treeview_snapshot) does, and that both viewers, run in the system, open their windows on
#         an X server outside it (its socket folder bound in) and on weston outside it (native
#         Wayland, its socket in the system), show their captions and end on their keys with
#         status 0 (scripts/fresh-debian-deb.sh).
#   scripts/fresh-debian.sh RELEASE [run|test]         RELEASE: bookworm, trixie, ...  (default: test)
#   scripts/fresh-debian.sh RELEASE deb DEB REFERENCE
# Every mount is made in a private mount namespace of this script (unshare), so none is ever seen
# outside it and all vanish with it, however it ends (a SIGKILL included); the system is removed
# afterwards, also on failure or interrupt. It goes under TREEVIEW_FRESH_DIR (default /var/tmp),
# the output also into a log beside it, which stays only when something failed. Needs root (a
# normal user's sudo that asks no password will do), debootstrap, unshare and the mirror (deb:
# also Xvfb, xdotool, xprop and weston); exits 77 with the reason when one is missing (a skip for
# ctest), else with the first failing step's status.
# Inside a system it made it does nothing (a skip): ./test.sh there runs this too.
set -euo pipefail

release=${1:-}
what=${2:-test}
deb=
reference=
if [[ "$what" == deb && $# -eq 4 ]]; then
  deb=$(realpath -e "$3")
  reference=$(realpath -e "$4")
elif [[ -z "$release" || ( "$what" != run && "$what" != test ) || $# -gt 2 ]]; then
  echo "usage: $0 RELEASE [run|test]  or  $0 RELEASE deb DEB REFERENCE" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)

skip() { echo "skipped: $*" >&2; exit 77; }
# A normal user whose sudo asks no password (the new user the README's commands are for) runs it
# as root, with the one setting it reads from the environment.
if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  exec sudo -n env ${TREEVIEW_FRESH_DIR:+"TREEVIEW_FRESH_DIR=$TREEVIEW_FRESH_DIR"} "$(realpath -e "$0")" "$@"
fi
[[ $(id -u) -eq 0 ]] || skip "needs root (debootstrap, mount, chroot), or sudo that asks no password"
command -v debootstrap >/dev/null || skip "no debootstrap (apt-get install debootstrap)"
command -v unshare >/dev/null || skip "no unshare (util-linux) for a private mount namespace"
[[ -e /usr/share/debootstrap/scripts/$release ]] || skip "this debootstrap does not know $release"
[[ ! -e /etc/treeview-fresh-system ]] || skip "already inside a fresh system made by this script"
command -v git >/dev/null || skip "no git to clone the repository"
# Root (through sudo) reads a repository its user owns: git trusts this one, its work tree and, for
# the clone's upload-pack, its git folder.
repo_git() { git -c safe.directory="$repo" -C "$repo" "$@"; }
repo_git rev-parse -q --verify HEAD >/dev/null 2>&1 || skip "$repo is not a git repository with a commit"
if [[ "$what" == deb ]]; then
  for tool in Xvfb xdotool xprop weston; do
    command -v "$tool" >/dev/null || skip "no $tool to show the viewers"
  done
fi

# Everything below runs in a mount namespace of its own whose mounts propagate nowhere: what is
# mounted under the system's folder is gone when the last process in it ends.
if [[ "${TREEVIEW_FRESH_NAMESPACE:-}" != "$$" ]]; then
  TREEVIEW_FRESH_NAMESPACE=$$ exec unshare --mount --propagation private -- "$0" "$@"
fi
unset TREEVIEW_FRESH_NAMESPACE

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

commit=$(repo_git rev-parse HEAD)
if [[ "$what" != deb && -n "$(repo_git status --porcelain --untracked-files=no)" ]]; then
  echo "note: uncommitted changes in $repo are not part of the try (commit $commit)" >&2
fi

# A canonical folder (no trailing slash, no symbolic link, absolute), as the mount table names it.
mkdir -p "${TREEVIEW_FRESH_DIR:-/var/tmp}"
base=$(realpath -e "${TREEVIEW_FRESH_DIR:-/var/tmp}")
dir=$(realpath -e "$(mktemp -d "$base/treeview-fresh-$release.XXXXXX")")
chmod 755 "$dir"  # the system's root: its own users (apt's _apt among them) must reach into it
log="$dir.log"
: >"$log"
servers=()  # pids of what runs outside the system for it (the X server, weston)

mounts_under() {  # mount points at or below $dir, deepest first
  awk -v d="$dir" '{ m = $5; gsub(/\\040/, " ", m); if (m == d || index(m, d "/") == 1) print m }' /proc/self/mountinfo |
    awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2-
}
# Runs to its end whatever happens meanwhile: no errexit, further signals ignored.
cleanup() {
  local status=$? p m
  trap - EXIT
  trap '' INT TERM HUP
  set +e
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null; done
  # Whatever still runs inside the system (a server a test left behind) would keep it busy.
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$dir" ]] && kill -9 "${p#/proc/}" 2>/dev/null
  done
  while read -r m; do
    [[ -n "$m" ]] && { umount "$m" 2>/dev/null || umount -l "$m"; }
  done < <(mounts_under)
  if [[ -n "$(mounts_under)" ]]; then
    echo "still mounted under $dir, not removed (gone with this process):" >&2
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
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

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
printf '127.0.0.1 localhost %s\n' "$(hostname)" >"$dir/etc/hosts"  # sudo looks its host up
printf '#!/bin/sh\n# no daemons start in this system\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
chmod 755 "$dir/usr/sbin/policy-rc.d"
echo "$commit" >"$dir/etc/treeview-fresh-system"

mount -t proc proc "$dir/proc"
for m in sys dev dev/pts; do mount --bind "/$m" "$dir/$m"; done
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dir/dev/shm"

path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
inside() {  # as root in the system
  chroot "$dir" env -i HOME=/root PATH="$path" LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive bash -c "$1"
}

if [[ "$what" == deb ]]; then
  source "$repo/scripts/fresh-debian-deb.sh"
  exit 0
fi

# A user as a new one would be: a home, sudo without a password (the one thing set up for them).
timed "apt-get install sudo (as root)" inside "apt-get update -qq && apt-get install -y -qq --no-install-recommends sudo >/dev/null 2>&1"
inside "useradd -m -s /bin/bash tester && echo 'tester ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/tester && chmod 440 /etc/sudoers.d/tester"
git clone -q --no-local --no-checkout -u "git -c safe.directory='$(repo_git rev-parse --absolute-git-dir)' upload-pack" \
  "$repo" "$dir/home/tester/treeview"
git -C "$dir/home/tester/treeview" checkout -q --detach "$commit"
chroot "$dir" chown -R tester:tester /home/tester/treeview
echo "$release: clean clone of $commit" >&2

as_user() {  # as the user, at a terminal of its own (script gives the pseudo-terminal)
  chroot --userspec=tester:tester "$dir" env -i HOME=/home/tester USER=tester LOGNAME=tester SHELL=/bin/bash \
    PATH="$path" TERM=xterm LANG=C.UTF-8 script -qec "cd ~/treeview && $1" /dev/null </dev/null
}
timed ./run.sh as_user ./run.sh
# No question and no debconf noise reached the user's terminal.
if sed -n '/^== \.\/run\.sh$/,$p' "$log" | grep 'debconf' >&2; then
  echo "$release: FAIL: debconf spoke to the user's terminal (above)" | tee -a "$log" >&2
  exit 1
fi
if [[ "$what" == test ]]; then
  timed ./test.sh as_user ./test.sh
  grep -E '^[0-9]+% tests passed|tests failed out of|^\s+[0-9]+ - .*\((Failed|Timeout|Not Run|Subprocess)' "$log" >&2 || true
fi
