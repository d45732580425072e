# hofedit.exe and its tests, on the layers (cmake/Windows.cmake comes first).
hofedit_layer(windows cli app dos failure pc charset sound native system_calls Threads::Threads winmm)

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
