# Whether the sysop's guide's systemd units for a door server are ones systemd takes: copied with
# the door's path replaced by a built door, `systemd-analyze verify` must accept both without a
# word.
#   cmake -DUNITS=docs/door-server -DPROGRAM=path -DSCRATCH=dir -P systemd_units.cmake
find_program(ANALYZE systemd-analyze)
if(NOT ANALYZE)
  message(FATAL_ERROR "no systemd-analyze: scripts/install-deps.sh installs systemd")
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
foreach(unit lintel-shunner.socket lintel-shunner@.service)
  file(READ ${UNITS}/${unit} text)
  string(REPLACE "/bbs/doors/shunner/shunner" "${PROGRAM}" text "${text}")
  file(WRITE ${SCRATCH}/${unit} "${text}")
endforeach()
execute_process(COMMAND ${ANALYZE} verify ${SCRATCH}/lintel-shunner.socket
                        ${SCRATCH}/lintel-shunner@.service
                WORKING_DIRECTORY ${SCRATCH} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify does not take the units (${status}):\n${out}")
endif()
