#!/usr/bin/env bash
# Installs OrvoVedidizOredevodur from this folder for the current user, where Linux hosts look:
#   VST3 bundles into ~/.vst3, the LV2 bundle into ~/.lv2, the CLAP file into ~/.clap,
#   orvo-render into ~/.local/bin and its manual page into ~/.local/share/man/man1.
#   ./install.sh              install (an earlier copy of the same files is replaced)
#   ./install.sh --uninstall  remove exactly what the installation wrote
# What was installed is listed in ~/.local/share/OrvoVedidizOredevodur/installed, so that
# --uninstall removes those files and the folders it created, and nothing else.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
record_dir=$data_home/OrvoVedidizOredevodur
record=$record_dir/installed

usage() {
  echo "usage: $0 [--uninstall]" >&2
  exit 2
}

# Every item this folder installs, as "source destination" lines.
items() {
  local item
  for item in "$here"/vst3/*.vst3; do
    [ -e "$item" ] && echo "$item $HOME/.vst3/$(basename "$item")"
  done
  for item in "$here"/lv2/*.lv2; do
    [ -e "$item" ] && echo "$item $HOME/.lv2/$(basename "$item")"
  done
  for item in "$here"/clap/*.clap; do
    [ -e "$item" ] && echo "$item $HOME/.clap/$(basename "$item")"
  done
  echo "$here/bin/orvo-render $HOME/.local/bin/orvo-render"
  echo "$here/doc/orvo-render.1 $data_home/man/man1/orvo-render.1"
}

created=()
# Creates a folder and its missing parents, remembering each one it creates.
make_folder() {
  local folder=$1
  if [ ! -d "$folder" ]; then
    make_folder "$(dirname "$folder")"
    mkdir "$folder"
    created+=("$folder")
  fi
}

install_all() {
  local lines=()
  # Folders an earlier installation created stay recorded.
  if [ -f "$record" ]; then
    mapfile -t lines < <(grep '^folder ' "$record" || true)
  fi
  make_folder "$record_dir"
  local source destination
  while read -r source destination; do
    make_folder "$(dirname "$destination")"
    rm -rf "$destination"
    cp -R "$source" "$destination"
    lines+=("item $destination")
    echo "installed $destination"
  done < <(items)
  local folder
  for folder in "${created[@]}"; do
    lines+=("folder $folder")
  done
  printf '%s\n' "${lines[@]}" | sort -u >"$record"
  case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "note: $HOME/.local/bin is not on your PATH; add it to run orvo-render by name" ;;
  esac
}

uninstall_all() {
  local kind path
  local lines=()
  if [ -f "$record" ]; then
    mapfile -t lines <"$record"
  else
    # No record (removed by hand): the items this folder would install.
    while read -r _ path; do
      lines+=("item $path")
    done < <(items)
  fi
  local line
  for line in "${lines[@]}"; do
    kind=${line%% *}
    path=${line#* }
    if [ "$kind" = item ] && [ -e "$path" ]; then
      rm -rf "$path"
      echo "removed $path"
    fi
  done
  rm -f "$record"
  # The folders it created, deepest first, and only while empty.
  for line in "${lines[@]}"; do
    if [ "${line%% *}" = folder ]; then
      echo "${line#* }"
    fi
  done | sort -r | while read -r path; do
    rmdir "$path" 2>/dev/null || true
  done
  rmdir "$record_dir" 2>/dev/null || true
}

case "${1:-}" in
  "") install_all ;;
  --uninstall) uninstall_all ;;
  *) usage ;;
esac
