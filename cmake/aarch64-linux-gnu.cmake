# Toolchain for 64-bit ARM Linux (arm64: the Raspberry Pi 4 and 5 under a 64-bit OS), built on
# a Debian machine of another architecture with Debian's cross compiler and the arm64 libraries
# installed beside the machine's own through multiarch (scripts/install-deps.sh --cross arm64);
# the programs and tests run on the build machine through qemu-user, so that the tests'
# discovery and ctest work as in a native build, without binfmt_misc. The arm64 packages'
# build uses it (debian/rules); by hand:
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINTEL_TARGET_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${LINTEL_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LINTEL_TARGET_TRIPLET}-g++)

# Programs run on the arm64 libraries of multiarch, C library and dynamic loader included, as on
# the Pi. Not on the cross compiler's own copy of the C library in /usr/aarch64-linux-gnu: qemu
# would load its loader with the multiarch libc, and a loader and libc of different builds hang
# in fork.
find_program(LINTEL_QEMU_AARCH64 qemu-aarch64)
if(LINTEL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINTEL_QEMU_AARCH64} -L /)
endif()

# pkg-config reads the arm64 .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${LINTEL_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
