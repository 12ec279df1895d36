#!/usr/bin/env bash
# Removes a source install of RepBreak (scripts/run.sh, `cmake --install`) from a prefix, default ~/.local:
# the files listed in <prefix>/share/repbreak/install-manifest.txt, which the install writes (for an older
# install, the install_manifest.txt of $BUILD_DIR, default build/release), and the folders that leaves
# empty, after taking RepBreak's hooks out of the coding agents' settings. With --purge, also the user's settings, workout history, autostart entry and the GNOME Shell
# extension the application installed. Says what it removed and what it kept.
# A package's files (apt-get install ./repbreak_*.deb) are apt's: `sudo apt-get remove repbreak`.
#
#   scripts/uninstall.sh [--purge] [prefix]
set -euo pipefail
purge=no
prefix=
for argument in "$@"; do
  case "$argument" in
    --purge) purge=yes ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "usage: $0 [--purge] [prefix]" >&2; exit 2 ;;
    *) [ -z "$prefix" ] || { echo "usage: $0 [--purge] [prefix]" >&2; exit 2; }; prefix=$argument ;;
  esac
done
prefix=$(realpath -m -s "${prefix:-$HOME/.local}")
say() { echo "uninstall: $*"; }

# Only what lies below the prefix, named without "..", is ours to remove; any other line means the list
# is not the one the install wrote.
files=()
manifest=$prefix/share/repbreak/install-manifest.txt
# An install older than that list: the list of the build tree scripts/run.sh installed it from.
build_manifest=${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/release}/install_manifest.txt
if [ ! -f "$manifest" ] && [ -f "$build_manifest" ] && grep -qxF "$prefix/bin/repbreak" "$build_manifest"; then
  say "using $build_manifest"
  manifest=$build_manifest
fi
if [ -f "$manifest" ]; then
  while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] && [ "$file" != "$manifest" ] || continue
    case "$file" in
      "$prefix"/*) ;;
      *) say "refusing: $manifest names $file, outside $prefix"; exit 1 ;;
    esac
    case "/$file/" in
      */../* | */./*) say "refusing: $manifest names $file"; exit 1 ;;
    esac
    files+=("$file")
  done <"$manifest"
  # The package installs into /usr alone.
  if [ "$prefix" = /usr ] && command -v dpkg >/dev/null && dpkg -S "$prefix/bin/repbreak" >/dev/null 2>&1; then
    say "$prefix/bin/repbreak belongs to the Debian package: remove it with 'sudo apt-get remove repbreak'"
    exit 1
  fi
elif [ $purge = no ]; then
  say "no RepBreak install in $prefix (no $manifest)"
  exit 1
else
  say "no RepBreak install in $prefix"
fi

if [ -f "$prefix/bin/repbreak" ]; then
  for pid_exe in /proc/[0-9]*/exe; do
    if [ "$pid_exe" -ef "$prefix/bin/repbreak" ]; then
      pid=${pid_exe#/proc/}
      say "note: RepBreak ($prefix/bin/repbreak, pid ${pid%/exe}) is still running; quit it from its tray menu"
    fi
  done
fi

# The agents would go on calling a hook command that is gone: RepBreak's entries leave their settings first
# (the user's own hooks stay).
if [ -x "$prefix/bin/repbreak" ] && [ -x "$prefix/bin/repbreak-hook" ]; then
  "$prefix/bin/repbreak" --remove-hooks all 2>&1 | sed 's/^Rep-Break: /uninstall: /; s/^repbreak: /uninstall: /' ||
    say "the agents' hooks could not all be removed: see above, or 'repbreak --remove-hooks all' before uninstalling"
fi

# The list itself goes last, and every listed file's folder is looked at, so that a run stopped half-way
# can be run again to the end.
folders=()
[ ! -f "$manifest" ] || [ "$manifest" = "$build_manifest" ] || files+=("$manifest")
for file in "${files[@]}"; do
  folders+=("$(dirname "$file")")
  if [ -f "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    say "removed $file"
  fi
done
# The folders the install made and left empty now, deepest first, up to the prefix itself.
if [ ${#folders[@]} -gt 0 ]; then
  while IFS= read -r folder; do
    while [ "$folder" != "$prefix" ] && [ "${folder#"$prefix"/}" != "$folder" ] && rmdir -- "$folder" 2>/dev/null; do
      say "removed folder $folder"
      folder=$(dirname "$folder")
    done
  done < <(printf '%s\n' "${folders[@]}" | sort -u -r)
fi

# The user's own files: XDG base folders, where a relative value is invalid and ignored.
config=${XDG_CONFIG_HOME:-}
[ "${config#/}" != "$config" ] || config=$HOME/.config
data=${XDG_DATA_HOME:-}
[ "${data#/}" != "$data" ] || data=$HOME/.local/share
extension_uuid=front-window@repbreak.dev
user_files=("$config/RepBreak" "$data/RepBreak" "$config/autostart/dev.repbreak.RepBreak.desktop"
  "$data/gnome-shell/extensions/$extension_uuid")
if [ $purge = no ]; then
  for file in "${user_files[@]}"; do
    [ -e "$file" ] || [ -L "$file" ] || continue
    say "kept $file (--purge removes it)"
  done
  exit 0
fi
purged=0
for file in "${user_files[@]}"; do
  [ -e "$file" ] || [ -L "$file" ] || continue
  rm -rf -- "$file"
  say "removed $file"
  purged=$((purged + 1))
done
# GNOME keeps the extension in its list of enabled ones; the others stay as they are.
if command -v gsettings >/dev/null && enabled=$(gsettings get org.gnome.shell enabled-extensions 2>/dev/null) &&
  [[ $enabled == *"'$extension_uuid'"* ]]; then
  rest=$(sed -e "s/'$extension_uuid'//; s/, *,/,/; s/\[, */[/; s/, *\]/]/" <<<"$enabled")
  [ "$rest" != "[]" ] || rest="@as []"
  gsettings set org.gnome.shell enabled-extensions "$rest" && say "removed $extension_uuid from GNOME's enabled extensions"
  purged=$((purged + 1))
fi
[ $purged -gt 0 ] || say "no settings, history, autostart entry or GNOME Shell extension of RepBreak to remove"
