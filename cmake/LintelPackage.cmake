# What `cmake --install` puts in place besides the targets' own rules: the CMake package
# (LintelConfig.cmake, its version file, the exported targets and the curses lookup they share
# with the build), lintel.pc for pkg-config, the man pages (their footers carry the project's
# version), the bash completions, the samples, the documentation and the example doors. Every
# rule names its component, one per package: shunner (the door), monitor (lintel-monitor) and
# dev (the library, its test support and lintel-run-door, for door authors).
include(CMakePackageConfigHelpers)
set(LINTEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lintel)

install(EXPORT LintelTargets NAMESPACE Lintel:: DESTINATION ${LINTEL_CMAKE_DIR} COMPONENT dev)
if(TARGET lintel_test_support AND LINTEL_TEST_SUPPORT)
  install(EXPORT LintelTestSupportTargets NAMESPACE Lintel:: DESTINATION ${LINTEL_CMAKE_DIR}
          COMPONENT dev)
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LintelConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/LintelConfig.cmake
                              INSTALL_DESTINATION ${LINTEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LintelConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LintelConfig.cmake ${PROJECT_BINARY_DIR}/LintelConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/LintelCurses.cmake
        DESTINATION ${LINTEL_CMAKE_DIR} COMPONENT dev)

file(RELATIVE_PATH LINTEL_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/lintel.pc.in ${PROJECT_BINARY_DIR}/lintel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lintel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

# Each program's man page and bash completion go with the program. The man pages name where the
# documents and the samples (below) are installed.
set(LINTEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/lintel)
set(LINTEL_SHUNNER_EXAMPLES_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/shunner/examples)
set(LINTEL_DOC_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${LINTEL_DOC_DIR})
set(LINTEL_SHUNNER_EXAMPLES_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${LINTEL_SHUNNER_EXAMPLES_DIR})
set(LINTEL_COMPLETION_DIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
set(LINTEL_PROGRAMS "shunner shunner" "lintel-monitor monitor" "lintel-run-door dev")
foreach(entry ${LINTEL_PROGRAMS})
  separate_arguments(entry)
  list(GET entry 0 program)
  list(GET entry 1 component)
  if(NOT TARGET ${program} OR (program STREQUAL "lintel-run-door" AND NOT LINTEL_TEST_SUPPORT))
    continue()
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/docs/${program}.1 ${PROJECT_BINARY_DIR}/man/${program}.1
                 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component})
  if(EXISTS ${PROJECT_SOURCE_DIR}/completion/${program})
    install(FILES ${PROJECT_SOURCE_DIR}/completion/${program} DESTINATION ${LINTEL_COMPLETION_DIR}
            COMPONENT ${component})
  endif()
endforeach()

# The samples a sysop starts from: the door's settings and list, a door configuration and the
# drop file it names.
if(TARGET shunner)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/shunner/sample/ DESTINATION ${LINTEL_SHUNNER_EXAMPLES_DIR}
          COMPONENT shunner)
endif()

# The documents keep the tree's layout (README.md, docs/ and the example doors the guide walks
# through, examples/oneliner/ and examples/guess/), so that the links between them hold where
# they are installed; each goes with the package of its readers.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${LINTEL_DOC_DIR} COMPONENT shunner)
install(FILES ${PROJECT_SOURCE_DIR}/docs/sysop-guide.md DESTINATION ${LINTEL_DOC_DIR}/docs
        COMPONENT shunner)
# The door server's units, inetd line, settings, load balancer and calling script that the
# sysop's guide shows, as files to copy.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/door-server DESTINATION ${LINTEL_DOC_DIR}/docs
        COMPONENT shunner)
install(FILES ${PROJECT_SOURCE_DIR}/docs/node-monitor.md DESTINATION ${LINTEL_DOC_DIR}/docs
        COMPONENT monitor)
install(FILES ${PROJECT_SOURCE_DIR}/docs/framework.md ${PROJECT_SOURCE_DIR}/docs/testing-doors.md
              ${PROJECT_SOURCE_DIR}/docs/CODE-MAP.md
        DESTINATION ${LINTEL_DOC_DIR}/docs COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/oneliner ${PROJECT_SOURCE_DIR}/examples/guess
        DESTINATION ${LINTEL_DOC_DIR}/examples COMPONENT dev
        FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h" PATTERN "CMakeLists.txt" REGEX "/sample/[^/]+$")
