# Runs a player command twice with the same random seed and checks that both runs succeed and draw
# the same last frame, byte for byte. The command list is separated by "|".
#   cmake -DCOMMAND=<list> -DSEED=N -DPNG_BASE=<path without .png> -P CheckRepeatable.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" COMMAND "${COMMAND}")
set(failed FALSE)
foreach(run 1 2)
  set(png ${PNG_BASE}-${run}.png)
  file(REMOVE ${png})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ZOLVA_RANDOM_SEED=${SEED} ${COMMAND} --screenshot ${png}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${png})
    message(FATAL_ERROR "run ${run} exited with ${status}:\n${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PNG_BASE}-1.png ${PNG_BASE}-2.png RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two runs seeded with ${SEED} drew different frames: ${PNG_BASE}-1.png, ${PNG_BASE}-2.png")
endif()
