# Cross build for 64-bit Windows with Debian's MinGW-w64, tests run under Wine.
# The -posix compilers: the default win32 thread model of GCC 12 has no std::thread.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(qs_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${qs_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qs_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${qs_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${qs_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime (libstdc++, libgcc, winpthread): the programs run on a bare Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QS_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QS_WINE})
