# The curses library that draws the sysop's screen, as the target Lintel::curses: ncursesw found
# through pkg-config, and linked from its static archives where they exist and
# LINTEL_CURSES_ARCHIVES is true (a door starts for every caller, and each shared library costs
# symbol look-ups at every start). The build and the installed package (LintelConfig.cmake) both
# include this file, so a door links curses the way the library was built to. Needs PkgConfig;
# sets LintelCurses_FOUND.
pkg_check_modules(LINTEL_NCURSESW QUIET IMPORTED_TARGET ncursesw)
set(LintelCurses_FOUND ${LINTEL_NCURSESW_FOUND})
if(LINTEL_NCURSESW_FOUND AND NOT TARGET Lintel::curses)
  add_library(Lintel::curses INTERFACE IMPORTED)
  find_library(LINTEL_NCURSESW_ARCHIVE libncursesw.a HINTS ${LINTEL_NCURSESW_LIBRARY_DIRS})
  find_library(LINTEL_TINFO_ARCHIVE libtinfo.a HINTS ${LINTEL_NCURSESW_LIBRARY_DIRS})
  if(LINTEL_CURSES_ARCHIVES AND LINTEL_NCURSESW_ARCHIVE AND LINTEL_TINFO_ARCHIVE)
    target_include_directories(Lintel::curses INTERFACE ${LINTEL_NCURSESW_INCLUDE_DIRS})
    target_compile_options(Lintel::curses INTERFACE ${LINTEL_NCURSESW_CFLAGS_OTHER})
    target_link_libraries(Lintel::curses INTERFACE ${LINTEL_NCURSESW_ARCHIVE}
                                                   ${LINTEL_TINFO_ARCHIVE})
  else()
    target_link_libraries(Lintel::curses INTERFACE PkgConfig::LINTEL_NCURSESW)
  endif()
endif()
