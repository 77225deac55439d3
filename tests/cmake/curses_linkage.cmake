# Whether a built program links ncursesw the way the build was asked to: from the shared
# library (it is among the program's NEEDED entries) or from the static archives (it is not).
#   cmake -DPROGRAM=path -DSHARED=ON|OFF -P curses_linkage.cmake
execute_process(COMMAND readelf -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
string(REGEX MATCH "NEEDED[^\n]*libncursesw" needed "${dynamic}")
if(SHARED AND NOT needed)
  message(FATAL_ERROR "${PROGRAM} was to link the shared ncursesw, but does not need it:\n${dynamic}")
elseif(NOT SHARED AND needed)
  message(FATAL_ERROR "${PROGRAM} was to link ncursesw's archives, but needs the shared library")
endif()
