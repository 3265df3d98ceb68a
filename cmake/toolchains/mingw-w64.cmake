# Shared by the two mingw-w64 toolchain files, which set
# VANTROO_MINGW_ARCH first: Debian's mingw-w64 with the posix thread model
# (the win32 model has no std::mutex, which GoogleTest needs). Tests run
# through Wine (tests/windows/wine-run.sh) when ctest starts them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VANTROO_MINGW_ARCH})
set(VANTROO_MINGW_TRIPLET ${VANTROO_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${VANTROO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTROO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTROO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTROO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../tests/windows/wine-run.sh)
