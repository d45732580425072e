# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers are the ones whose C++ library has std::thread; the unsuffixed
# names are the win32-threads variant.
foreach(tool x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is missing: Debian's g++-mingw-w64-x86-64-posix and mingw-w64 "
                        "cross-compile the Windows program (scripts/install-deps.sh windows)")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(HOFEDIT_WINE wine)
if(HOFEDIT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HOFEDIT_WINE})
endif()
