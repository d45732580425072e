# hofedit.exe: the application layers on the Win32 console (platform/windows/),
# cross-compiled with mingw-w64 (cmake/mingw-w64-x86_64.cmake) into one static
# program that needs only Windows' own DLLs. Its tests run under Wine. This
# part comes before the layers (CMakeLists.txt): the compiler's options for
# Windows, the JSON headers and the Win32 calls behind the seams; the program
# and its tests come after them (cmake/WindowsProgram.cmake).
add_link_options(-static $<$<CONFIG:Release,MinSizeRel>:-s>)
# Unicode file names and the console's wide calls throughout.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# mingw-w64's localtime_r and friends, and the few POSIX calls it lacks.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
add_compile_options(-include ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/PosixCompat.h)
# GCC 12 warns of overlapping copies inside std::string that cannot happen (its bug 105329).
add_compile_options(-Wno-restrict)

# nlohmann's JSON is header-only: the build machine's headers, that folder alone
# (all of /usr/include would put the build machine's C library before mingw's).
find_path(HOFEDIT_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/json-include)
file(CREATE_LINK ${HOFEDIT_JSON_INCLUDE}/nlohmann ${CMAKE_CURRENT_BINARY_DIR}/json-include/nlohmann SYMBOLIC)
add_library(json INTERFACE)
target_include_directories(json SYSTEM INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/json-include)
# The Win32 calls behind the shared layers' seams (platform/windows/Win32*.cpp,
# with Win32's error-code table, Win32Errors.cpp), which those layers link;
# they call nothing of theirs.
file(GLOB system_calls_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/Win32*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/WideText.cpp)
list(APPEND HOFEDIT_NOT_HERE ${system_calls_sources})
add_library(system_calls STATIC ${system_calls_sources})
target_include_directories(system_calls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(system_calls PUBLIC failure)
