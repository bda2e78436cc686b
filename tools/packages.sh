# shellcheck shell=bash
# Sourced by the scripts that need Debian packages: `as_root` runs a command through sudo
# when the script is not already root, `apt_get ARGUMENT...` runs apt-get as root and waits
# while another apt or dpkg holds its lock, and `install_missing PACKAGE...` installs those of
# the packages that are not installed yet (nothing, not even an update, when all are).
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# How long apt_get waits for a busy apt, in seconds.
apt_lock_seconds=600

# dpkg's locks wait by DPkg::Lock::Timeout; the package lists' lock, which apt-get update takes,
# does not (apt 2.6), so a run that found it taken is tried again until the time is up. The
# messages are apt's English ones (LC_ALL=C), which is how a taken lock is told apart from
# another failure; env passes the settings on through sudo.
apt_get() {
  local log status start=$SECONDS said=0
  log=$(mktemp)
  while :; do
    status=0
    "${as_root[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$apt_lock_seconds "$@" 2>"$log" || status=$?
    if [ "$status" -eq 0 ] || [ $((SECONDS - start)) -ge "$apt_lock_seconds" ] ||
      ! grep -q '^E: Could not get lock' "$log"; then
      cat "$log" >&2
      rm -f "$log"
      return "$status"
    fi
    if [ "$said" = 0 ]; then
      echo "apt-get $*: another apt holds its lock; waiting" >&2
      said=1
    fi
    sleep 5
  done
}

install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
