# Cross build of the whole program for 64-bit Windows with MinGW-w64:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DCMAKE_PREFIX_PATH=/pfad/zu/Qt/6.x/mingw_64 -DABLAVO_TESTS=OFF
# Needs a Qt 6 built for MinGW-w64 (Qt's own installer ships one) and the Windows builds of the libraries the
# program uses, found through CMAKE_PREFIX_PATH / PKG_CONFIG_LIBDIR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ABLAVO_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Prefix of the MinGW-w64 tools")
set(CMAKE_C_COMPILER ${ABLAVO_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${ABLAVO_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${ABLAVO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ABLAVO_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
