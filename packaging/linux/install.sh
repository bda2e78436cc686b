#!/usr/bin/env bash
# Installs OrvoVedidizOredevodur from this folder for the current user, where Linux hosts look:
#   VST3 bundles into ~/.vst3, the LV2 bundle into ~/.lv2, the CLAP file into ~/.clap,
#   orvo-render into ~/.local/bin and its manual page into ~/.local/share/man/man1.
#   ./install.sh              install (an earlier copy of the same files is replaced)
#   ./install.sh --uninstall  remove exactly what the installation wrote
# What was installed is listed in ~/.local/share/OrvoVedidizOredevodur/installed (in
# $XDG_DATA_HOME when that is set), so that --uninstall removes those files and the folders it
# created, and nothing else. Any folder may hold spaces, in this folder's path as in HOME's.
set -euo pipefail

fail() {
  echo "install.sh: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 [--uninstall]" >&2
  exit 2
}

case "${1:-}" in
  "" | --uninstall) ;;
  *) usage ;;
esac

# Every path below is made from these three: each is checked before anything is written.
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
[ -n "${HOME:-}" ] || fail "HOME is not set: run it as HOME=/home/you $0"
case $HOME in
  /*) ;;
  *) fail "HOME is '$HOME', not an absolute path" ;;
esac
# A relative XDG_DATA_HOME is not valid and counts as unset, as for every XDG program.
data_home=$HOME/.local/share
case ${XDG_DATA_HOME:-} in
  /*) data_home=$XDG_DATA_HOME ;;
esac
# The record holds one path a line.
for path in "$here" "$HOME" "$data_home"; do
  case $path in
    *$'\n'*) fail "the path '$path' holds a line break" ;;
  esac
done
record_dir=$data_home/OrvoVedidizOredevodur
record=$record_dir/installed

# Every item this folder installs: sources[i] is copied to destinations[i].
sources=()
destinations=()
add_item() {
  sources+=("$1")
  destinations+=("$2")
}
add_items() { # folder-in-here extension destination-folder
  local item
  for item in "$here/$1"/*."$2"; do
    if [ -e "$item" ]; then
      add_item "$item" "$3/${item##*/}"
    fi
  done
}
add_items vst3 vst3 "$HOME/.vst3"
add_items lv2 lv2 "$HOME/.lv2"
add_items clap clap "$HOME/.clap"
add_item "$here/bin/orvo-render" "$HOME/.local/bin/orvo-render"
add_item "$here/doc/orvo-render.1" "$data_home/man/man1/orvo-render.1"

created=()
# Creates a folder and its missing parents, remembering each one it creates.
make_folder() {
  local folder=$1
  if [ ! -d "$folder" ]; then
    make_folder "$(dirname -- "$folder")"
    mkdir -- "$folder"
    created+=("$folder")
  fi
}

lines=()
# Writes the record of what is installed so far: after each item, so that an installation that
# stops half-way can still be removed.
save_record() {
  local folder
  {
    printf '%s\n' "${lines[@]}"
    for folder in "${created[@]}"; do
      echo "folder $folder"
    done
  } | LC_ALL=C sort -u >"$record.new"
  mv -f -- "$record.new" "$record"
}

install_all() {
  local i
  for i in "${!sources[@]}"; do
    [ -e "${sources[i]}" ] || fail "${sources[i]} is missing: unpack the whole archive again"
  done
  # What an earlier installation wrote stays recorded: the folders it created, and its items
  # until each is replaced (or for good, if this version no longer has one).
  if [ -f "$record" ]; then
    mapfile -t lines < <(grep -E '^(item|folder) ' "$record" || true)
  fi
  make_folder "$record_dir"
  local destination
  for i in "${!sources[@]}"; do
    destination=${destinations[i]}
    make_folder "$(dirname -- "$destination")"
    rm -rf -- "$destination"
    cp -R -- "${sources[i]}" "$destination"
    lines+=("item $destination")
    save_record
    echo "installed $destination"
  done
  case ":${PATH:-}:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "note: $HOME/.local/bin is not on your PATH; add it to run orvo-render by name" ;;
  esac
}

uninstall_all() {
  local kind path line
  lines=()
  if [ -f "$record" ]; then
    mapfile -t lines <"$record"
  else
    # No record (removed by hand): the items this folder would install.
    for path in "${destinations[@]}"; do
      lines+=("item $path")
    done
  fi
  local folders=()
  for line in "${lines[@]}"; do
    kind=${line%% *}
    path=${line#* }
    if [ "$kind" = item ] && [ -e "$path" ]; then
      rm -rf -- "$path"
      echo "removed $path"
    elif [ "$kind" = folder ]; then
      folders+=("$path")
    fi
  done
  rm -f -- "$record"
  # The folders it created, deepest first (a folder sorts before what it holds), and only
  # while empty.
  if [ ${#folders[@]} -gt 0 ]; then
    mapfile -t folders < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -r)
  fi
  for path in "${folders[@]}"; do
    rmdir -- "$path" 2>/dev/null || true
  done
  rmdir -- "$record_dir" 2>/dev/null || true
}

case "${1:-}" in
  "") install_all ;;
  --uninstall) uninstall_all ;;
esac
