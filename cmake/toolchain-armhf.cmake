# Cross-build for the sign's board: 32-bit ARM, hard-float, Debian's
# arm-linux-gnueabihf cross compiler.  Libraries come from Debian's armhf
# packages installed beside the native ones (multiarch; scripts/setup-armhf.sh).
#
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
#
# Programs built here run on this machine through qemu-user: CTest starts each
# test through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(OVRA_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${OVRA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${OVRA_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${OVRA_CROSS_TRIPLET})

# Headers are shared between the architectures (/usr/include, with the
# architecture-specific ones under /usr/include/arm-linux-gnueabihf, which the
# cross compiler searches itself).  Libraries and CMake package files come from
# the armhf library directory (CMAKE_LIBRARY_ARCHITECTURE), never the host's.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# pkg-config reads only the armhf .pc files (and the architecture-independent
# ones).  Set here so that every configure run, including re-runs started by
# the build, sees the same.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${OVRA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

find_program(OVRA_QEMU_ARM NAMES qemu-arm-static qemu-arm)
if(OVRA_QEMU_ARM)
  # The armhf loader and C library are the multiarch ones under /lib, the same
  # the programs find on the board.  (Pointing the emulator at the cross
  # compiler's own copy with -L would mix two C library builds in one process.)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OVRA_QEMU_ARM})
endif()
