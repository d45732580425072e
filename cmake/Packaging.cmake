# What `cmake --install` puts in place, and the Debian package `make package`
# builds from it. The version everywhere is the one of project().
include(GNUInstallDirs)

configure_file(${PROJECT_SOURCE_DIR}/doc/hofedit.1.in ${PROJECT_BINARY_DIR}/doc/hofedit.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)

# Debian wants its documents compressed, without a timestamp, at the highest level.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(debian_docs ${PROJECT_BINARY_DIR}/debian/hofedit.1.gz ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_command(
  OUTPUT ${debian_docs}
  COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_BINARY_DIR}/doc/hofedit.1 > ${PROJECT_BINARY_DIR}/debian/hofedit.1.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/doc/hofedit.1 ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(debian_docs ALL DEPENDS ${debian_docs})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS hofedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# Debian keeps the programs of its section games in /usr/games.
install(TARGETS hofedit RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
# A plain install: the page as written, the README and the licence.
install(FILES ${PROJECT_BINARY_DIR}/doc/hofedit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT documents)
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT documents)
# The package: the same in Debian's places; the licence lives in copyright there.
install(FILES ${PROJECT_BINARY_DIR}/debian/hofedit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES README.md CHANGELOG.md packaging/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/hofedit COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hofedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME hofedit)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The hofedit authors <hofedit@example.org>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sound card's library is loaded when the first tone is due, so no
# shared-library dependency names it; without it the bell sounds instead.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the hall of fame of Skyreachvanguard")
# CPack indents each line and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "hofedit is a full-screen, keyboard-driven terminal editor for HALLFAME, the
hall-of-fame file of the flight simulator Skyreachvanguard: the names, ranks,
flags, medals, difficulty, theater and scores of the eight best pilots. It
backs the file up at every start and writes an edited pilot back in place.

For scripts it lists the pilots as a table or as JSON, and imports a JSON
document through the same validation as the editor.")
include(CPack)
