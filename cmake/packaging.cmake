# What a Linux player downloads: a .deb and a .tar.gz of the installed tree (CPack). The
# programs look for QSScripts.dat in their own folder, so it goes to bin beside them.
set(CPACK_PACKAGE_NAME "qspatcher")
set(CPACK_PACKAGE_VENDOR "QS Patcher")
set(CPACK_PACKAGE_CONTACT "QS Patcher maintainers <qspatcher@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Gives the books of plugins and saved games their Quillspin scripts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME "QSPatcher-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "qspatcher_${PROJECT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# Qt 6 for the window, with the X11 platform plugin; the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6widgets6 (>= 6.2), libqt6svg6 (>= 6.2), qt6-qpa-plugins, libstdc++6, libc6")
include(CPack)
