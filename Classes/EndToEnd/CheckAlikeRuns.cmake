# Runs the player on two bundles and checks that both succeed and that their last frames differ by
# at most TOLERANCE in any channel. The command lists are separated by "|".
#   cmake -DFIRST=<list> -DSECOND=<list> -DPNG_BASE=<path without .png> -DTOLERANCE=N
#         -DPIXELS=<ScreenshotPixels> -P CheckAlikeRuns.cmake
cmake_minimum_required(VERSION 3.25)

string(RANDOM LENGTH 12 run_id)
set(run_home "${CMAKE_CURRENT_BINARY_DIR}/checkalike-home-${run_id}")
set(ENV{XDG_DATA_HOME} "${run_home}/data")
set(ENV{XDG_CACHE_HOME} "${run_home}/cache")
foreach(run FIRST SECOND)
  string(REPLACE "|" ";" command "${${run}}")
  set(png ${PNG_BASE}-${run}.png)
  file(REMOVE ${png})
  file(REMOVE_RECURSE ${run_home})
  file(MAKE_DIRECTORY ${run_home})
  execute_process(COMMAND ${command} --screenshot ${png} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${png})
    file(REMOVE_RECURSE ${run_home})
    message(FATAL_ERROR "the ${run} run exited with ${status}:\n${out}${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${run_home})
execute_process(COMMAND ${PIXELS} --within ${TOLERANCE} ${PNG_BASE}-FIRST.png ${PNG_BASE}-SECOND.png
  RESULT_VARIABLE differ OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the frames differ by more than ${TOLERANCE}:\n${out}${err}")
endif()
