# Runs the player headless without a session bus, with a stand-in "dbus-launch" first on the search
# path that leaves a mark when it runs: a start must finish without launching a bus. The bus
# library launches one only for an X session, so the run names a display it never opens.
#   cmake -DPLAYER=<player> -DDATA=<data folder> -DWORK=<scratch folder> -P CheckNoBusLaunch.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/dbus-launch "#!/bin/sh\ntouch '${WORK}/launched'\nexit 1\n")
file(CHMOD ${WORK}/dbus-launch PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DBUS_SESSION_BUS_ADDRESS "PATH=${WORK}:$ENV{PATH}" DISPLAY=:59173
                        ${PLAYER} --headless --frames 1 --data ${DATA}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the player exited with ${result}:\n${errors}")
endif()
if(EXISTS ${WORK}/launched)
  message(FATAL_ERROR "the player launched a session bus helper")
endif()
