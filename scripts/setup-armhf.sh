#!/usr/bin/env bash
# Installs what the armhf cross-build and its emulated test run need: the
# native set-up, the arm-linux-gnueabihf cross compiler, qemu-user and the
# armhf builds of the native set-up's libraries (Debian multiarch).
# Idempotent: packages already present are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

TOOLS=(crossbuild-essential-armhf qemu-user-static binfmt-support)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
fi

missing=()
for p in "${TOOLS[@]}"; do
  installed "$p" || missing+=("$p")
done

# Every library package of the native list (its -dev packages) is needed for
# armhf too.  Architecture-independent packages and those that serve every
# architecture (Multi-Arch: foreign) are satisfied by the native install; the
# rest must be co-installable (Multi-Arch: same), or installing the armhf build
# would remove the native one.
native=$(dpkg --print-architecture)
while read -r p; do
  arch=$(dpkg-query -W -f='${Architecture}' "$p:$native" 2>/dev/null || dpkg-query -W -f='${Architecture}' "$p")
  multiarch=$(dpkg-query -W -f='${Multi-Arch}' "$p:$native" 2>/dev/null || dpkg-query -W -f='${Multi-Arch}' "$p")
  if [ "$arch" = all ] || [ "$multiarch" = foreign ] || [ "$multiarch" = allowed ]; then
    continue
  fi
  if [ "$multiarch" != same ]; then
    echo "setup-armhf: $p cannot be installed for armhf beside its native build (not Multi-Arch: same)" >&2
    exit 1
  fi
  installed "$p:armhf" || missing+=("$p:armhf")
done < <(bash scripts/setup.sh --list | grep -- '-dev$')

if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Let the kernel start armhf programs through qemu, so that tests may run the
# armhf programs they built.  CTest itself names the emulator explicitly, so a
# machine without binfmt_misc still runs the suite.
binfmt=/proc/sys/fs/binfmt_misc
if [ -d "$binfmt" ] && [ ! -e "$binfmt/register" ]; then
  $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi
if [ -e "$binfmt/register" ] && [ ! -e "$binfmt/qemu-arm" ]; then
  $SUDO update-binfmts --enable qemu-arm >/dev/null 2>&1 ||
    echo "setup-armhf: could not register qemu-arm with binfmt_misc; armhf programs run only through the emulator" >&2
fi
