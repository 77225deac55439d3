# Whether the sysop's guide's systemd units for a door server (the RLogin port and its doors, the
# load balancer's health check and its answer) are ones systemd takes: copied with the door's path
# replaced by a built door, `systemd-analyze verify` must accept them without a word.
#   cmake -DUNITS=docs/door-server -DPROGRAM=path -DSCRATCH=dir -P systemd_units.cmake
find_program(ANALYZE systemd-analyze)
if(NOT ANALYZE)
  message(FATAL_ERROR "no systemd-analyze: scripts/install-deps.sh installs systemd")
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(units lintel-shunner.socket lintel-shunner@.service lintel-shunner-check.socket
          lintel-shunner-check@.service)
foreach(unit ${units})
  file(READ ${UNITS}/${unit} text)
  string(REPLACE "/bbs/doors/shunner/shunner" "${PROGRAM}" text "${text}")
  file(WRITE ${SCRATCH}/${unit} "${text}")
  list(APPEND copies ${SCRATCH}/${unit})
endforeach()
execute_process(COMMAND ${ANALYZE} verify ${copies}
                WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify does not take the units (${status}):\n${out}")
endif()
