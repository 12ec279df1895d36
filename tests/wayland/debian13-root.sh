# Sourced by the repbreak-on-<desktop>.sh scripts for the newer compositors: the Debian 13 root that
# scripts/debian13-root.sh builds (GNOME Shell 48, KWin 6, sway 1.10). Its compositor runs chrooted in a
# mount namespace of its own (/proc, /dev with its ptys and /sys bound in, nothing left mounted; GNOME
# Shell 48 reads its cgroup to learn that no systemd manages it, and without /sys fails to start
# XWayland's services), as the test user; RepBreak, its bus and the test's tools stay Debian 12 programs
# outside and reach it through sockets under the root.
# Needs fail and $user (wayland-session.sh). Sets $debian13_root and $work_parent.
debian13_root=${REPBREAK_DEBIAN13_ROOT:-/var/cache/repbreak/debian13}
work_parent=$debian13_root/tmp
[[ -d $work_parent ]] || work_parent=/tmp  # so that the check below can say what is missing

debian13_check() {  # programs...: each must be in the root
  [[ $(id -u) == 0 ]] || fail "the Debian 13 root's compositors run chrooted, which needs root"
  [[ -e $debian13_root/.complete ]] || fail "no Debian 13 root in $debian13_root: build it with scripts/debian13-root.sh"
  # XWayland's socket folder, which the test user may not make.
  mkdir -p "$debian13_root/tmp/.X11-unix" && chmod 1777 "$debian13_root/tmp/.X11-unix"
  for program in "$@"; do
    [[ -x $debian13_root/usr/bin/$program ]] || fail "no $program in the Debian 13 root $debian13_root"
  done
}

# A path under the root as the root's programs see it.
inner() { printf '%s' "${1#"$debian13_root"}"; }

# Execs the command in the root as the test user, with only the environment given. A $work outside the
# root is bound into it at the same path, so that a path one side hands the other (a script file RepBreak
# gives KWin to load) means the same file on both.
in_root_exec() {  # NAME=value... command...
  local shared=$work
  [[ $work == "$debian13_root"/* ]] && shared=
  exec unshare -m --propagation private sh -c 'root=$1 user=$2 shared=$3; shift 3
    mount --bind /proc "$root/proc" && mount --rbind /dev "$root/dev" && mount --rbind /sys "$root/sys" || exit 1
    if [ -n "$shared" ]; then mkdir -p "$root$shared" && mount --bind "$shared" "$root$shared" || exit 1; fi
    exec chroot --userspec="$user" "$root" env -i PATH=/usr/bin:/bin "$@"' sh "$debian13_root" \
    "$(id -u "$user"):$(id -g "$user")" "$shared" "$@"
}

# The mount point of a shared $work, at the end.
debian13_forget() { [[ -n ${work:-} && $work != "$debian13_root"/* ]] && rmdir "$debian13_root$work" 2>/dev/null; }
