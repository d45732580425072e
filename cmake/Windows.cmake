# hofedit.exe: the application layers on the Win32 console (platform/windows/),
# cross-compiled with mingw-w64 (cmake/mingw-w64-x86_64.cmake) into one static
# program that needs only Windows' own DLLs. Its tests run under Wine.
add_link_options(-static $<$<CONFIG:Release,MinSizeRel>:-s>)
# Unicode file names and the console's wide calls throughout.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# mingw-w64's localtime_r and friends, and the few POSIX calls it lacks.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
add_compile_options(-include ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/PosixCompat.h)
# GCC 12 warns of overlapping copies inside std::string that cannot happen (its bug 105329).
add_compile_options(-Wno-restrict)

hofedit_layer(failure)
hofedit_layer(pc)
find_package(Threads REQUIRED)  # the thread that feeds the sound device
hofedit_layer(sound Threads::Threads)
hofedit_layer(native pc sound)
hofedit_layer(dos failure pc system_calls)
hofedit_layer(screen failure pc)
hofedit_layer(fieldedit screen pc)
hofedit_layer(app fieldedit screen dos failure pc system_calls Threads::Threads)

# nlohmann's JSON is header-only: the build machine's headers, that folder alone
# (all of /usr/include would put the build machine's C library before mingw's).
find_path(HOFEDIT_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/json-include)
file(CREATE_LINK ${HOFEDIT_JSON_INCLUDE}/nlohmann ${CMAKE_CURRENT_BINARY_DIR}/json-include/nlohmann SYMBOLIC)
add_library(json INTERFACE)
target_include_directories(json SYSTEM INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/json-include)
hofedit_layer(charset system_calls)
hofedit_layer(history system_calls)
hofedit_layer(cli app dos failure pc charset history system_calls json)
# The Win32 calls behind the shared layers' seams (platform/windows/Win32*.cpp,
# with Win32's error-code table), which those layers link; they call nothing
# of theirs.
file(GLOB system_calls_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/Win32*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/WideText.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/DosErrorMessages.cpp)
list(APPEND HOFEDIT_NOT_HERE ${system_calls_sources})
add_library(system_calls STATIC ${system_calls_sources})
target_include_directories(system_calls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(system_calls PUBLIC failure)
hofedit_layer(windows cli app dos failure pc charset sound native system_calls Threads::Threads winmm)
hofedit_layer(program cli app dos failure pc charset history)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/Version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/Version.h @ONLY)
target_include_directories(program PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_executable(hofedit platform/windows/WinMain.cpp)
target_link_libraries(hofedit PRIVATE program windows app)
target_link_options(hofedit PRIVATE -municode)  # wmain: the command line in UTF-16

if(HOFEDIT_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources, built for Windows here.
  set(HOFEDIT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest)")
  if(NOT EXISTS ${HOFEDIT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are missing: install Debian's googletest (scripts/install-deps.sh)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${HOFEDIT_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/*.cpp)
  add_executable(windows_tests ${test_sources})
  target_link_libraries(windows_tests PRIVATE windows gtest gtest_main)
  target_include_directories(windows_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows)
  target_link_libraries(windows_tests PRIVATE app system_calls)
  # The other program of the end-to-end tests, which holds a file open unshared.
  add_executable(hold_file tests/windows/tools/HoldFile.cpp)
  target_link_options(hold_file PRIVATE -municode)
  add_executable(code_page tests/windows/tools/CodePage.cpp)
  # Under Wine, in a prefix of this folder's own made by the first test; its
  # server is started once and stopped by the last.
  set(wine ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/wine.sh)
  set(prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
  add_test(NAME windows.WinePrefix COMMAND ${wine} start ${prefix})
  add_test(NAME windows.WineStop COMMAND ${wine} stop ${prefix})
  set_tests_properties(windows.WinePrefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS windows)
  set_tests_properties(windows.WineStop PROPERTIES FIXTURES_CLEANUP wine LABELS windows)
  add_test(NAME windows.UnitTests COMMAND ${wine} run ${prefix} $<TARGET_FILE:windows_tests>)
  set_tests_properties(windows.UnitTests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 LABELS windows)
endif()

# The zip for Windows users (make package): the program, the README for
# Windows (with Windows' line ends, for every Notepad), the licence, the
# changes and the manual as text, in one folder named after the version,
# written to HOFEDIT_ZIP_DIR.
set(HOFEDIT_ZIP_DIR ${CMAKE_CURRENT_BINARY_DIR} CACHE PATH "where make package puts the Windows zip")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/doc/hofedit.1.in ${CMAKE_CURRENT_BINARY_DIR}/doc/hofedit.1 @ONLY)
set(zip_readme ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/README.txt ${zip_readme} @ONLY
               NEWLINE_STYLE CRLF)
set(zip_name hofedit-${PROJECT_VERSION}-windows-x64)
set(zip_folder ${CMAKE_CURRENT_BINARY_DIR}/zip/${zip_name})
set(zip_file ${HOFEDIT_ZIP_DIR}/${zip_name}.zip)
add_custom_command(OUTPUT ${zip_file}
  COMMAND sh -c "command -v groff >/dev/null || { echo 'groff is missing: install Debian groff-base' >&2; exit 1; }"
  COMMAND sh -c "command -v zip >/dev/null || { echo 'zip is missing: install Debian zip' >&2; exit 1; }"
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_CURRENT_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:hofedit> ${zip_readme}
          ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${zip_folder}
  # Plain text: no escape sequences, no overstriking.
  COMMAND sh -c "groff -man -Tutf8 -P-cbu '${CMAKE_CURRENT_BINARY_DIR}/doc/hofedit.1' > '${zip_folder}/MANUAL.txt'"
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HOFEDIT_ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_CURRENT_BINARY_DIR}/zip zip -qrX ${zip_file} ${zip_name}
  DEPENDS hofedit ${CMAKE_CURRENT_BINARY_DIR}/doc/hofedit.1 ${zip_readme} LICENSE CHANGELOG.md
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${zip_file})
