# GoogleTest for a cross build: built here from the sources that Debian's googletest package
# installs, since no prebuilt library fits the target. Gives GTest::gtest, gtest_main, gmock.

set(QS_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${QS_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${QS_GOOGLETEST_SOURCE_DIR} "
                      "(scripts/bootstrap.sh core installs Debian's googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${QS_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
