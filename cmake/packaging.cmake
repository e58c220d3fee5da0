# What a Linux player downloads: a .deb and a .tar.gz of the installed tree (CPack), laid out
# as the file system hierarchy has it: programs in bin, QSScripts.dat in share/qspatcher (the
# programs look there from their own folder when it is not beside them).
set(qs_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(qs_app_id io.github.qspatcher.QSPatcher)

# Debian's compressed forms, stamped with no name or time so that builds are reproducible.
function(qs_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" qs_gzip ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()
qs_gzip(${qs_packaging}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
configure_file(${qs_packaging}/QSPatcher.1.in ${CMAKE_BINARY_DIR}/packaging/QSPatcher.1 @ONLY)
qs_gzip(${CMAKE_BINARY_DIR}/packaging/QSPatcher.1 ${CMAKE_BINARY_DIR}/packaging/QSPatcher.1.gz)
add_custom_target(qs_packaging_files ALL DEPENDS
  ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/QSPatcher.1.gz)

install(FILES ${qs_packaging}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION share/doc/qspatcher)
install(FILES ${qs_packaging}/${qs_app_id}.desktop DESTINATION share/applications)
install(FILES ${qs_packaging}/${qs_app_id}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${qs_packaging}/${qs_app_id}.xml DESTINATION share/mime/packages)
if(QS_BUILD_UI)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/QSPatcher.1.gz DESTINATION share/man/man1)
endif()

set(CPACK_PACKAGE_NAME "qspatcher")
set(CPACK_PACKAGE_VENDOR "QS Patcher")
set(QS_MAINTAINER "QS Patcher developers <qspatcher@example.org>" CACHE STRING
    "The .deb's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${QS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gives the books of game plugins their Quillspin scripts")
# The body only: CPack puts the summary on the Description line itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QS Patcher checks Morrowind plugins, masters and saved games for books that
the Quillspin mod should script, and patches them so that each such book
carries its script, keeping a backup of every file it changes.
.
This package holds the QSPatcher window and the qspatch command.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "QSPatcher-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME "qspatcher_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# Not games: Debian keeps that section for packages with a game in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://qspatcher.github.io/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries and their least versions from the binaries themselves (dpkg-shlibdeps); the
# X11 platform plugin, which Qt loads at run time and no binary names, by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
