# What `cmake --install` puts in place besides the targets' own rules: the CMake package
# (LintelConfig.cmake, its version file, the exported targets and the curses lookup they share
# with the build), lintel.pc for pkg-config, the documentation and the example doors.
include(CMakePackageConfigHelpers)
set(LINTEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lintel)

install(EXPORT LintelTargets NAMESPACE Lintel:: DESTINATION ${LINTEL_CMAKE_DIR})
if(TARGET lintel_test_support AND LINTEL_TEST_SUPPORT)
  install(EXPORT LintelTestSupportTargets NAMESPACE Lintel:: DESTINATION ${LINTEL_CMAKE_DIR})
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LintelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/LintelConfig.cmake
                              INSTALL_DESTINATION ${LINTEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LintelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LintelConfig.cmake ${PROJECT_BINARY_DIR}/LintelConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/LintelCurses.cmake
        DESTINATION ${LINTEL_CMAKE_DIR})

file(RELATIVE_PATH LINTEL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/lintel.pc.in ${PROJECT_BINARY_DIR}/lintel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lintel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The documents keep the tree's layout (README.md, docs/ and the example doors the guide walks
# through, examples/oneliner/ and examples/guess/), so that the links between them hold where
# they are installed.
set(LINTEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lintel)
file(GLOB LINTEL_DOCS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${LINTEL_DOC_DIR})
install(FILES ${LINTEL_DOCS} DESTINATION ${LINTEL_DOC_DIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/oneliner ${PROJECT_SOURCE_DIR}/examples/guess
        DESTINATION ${LINTEL_DOC_DIR}/examples
        FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h" PATTERN "CMakeLists.txt" REGEX "/sample/[^/]+$")
