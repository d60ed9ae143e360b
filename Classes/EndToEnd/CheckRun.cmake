# Runs one command of an end-to-end test and checks what it did. Lists are separated by "|", so
# they pass through add_test unsplit.
#   cmake -DCOMMAND=<list> [-DEXPECT_EXIT=N] [-DEXPECT_OUTPUT=<regexes, each must match>]
#         [-DEXPECT_COUNT=<regex=count pairs>] [-DPNG=file -DPNG_SIZE=WxH [-DPNG_CHECK=<command>]]
#         [-DCOPY_FROM=dir -DCOPY_TO=dir] [-DBREAK_FILE=file -DBREAK_LINE=text] [-DREMOVE_FILE=file]
#         -P CheckRun.cmake
# PNG_CHECK runs once the PNG is there, with the PNG's path appended to its arguments; its exit
# status must be 0. COPY_FROM/COPY_TO copy a folder first; BREAK_FILE then gets BREAK_LINE appended, so a test can
# run a tool on a broken copy of real sources; REMOVE_FILE is deleted from the copy before that, so
# the two together replace a file by BREAK_LINE.
cmake_minimum_required(VERSION 3.25)

foreach(list_variable COMMAND EXPECT_OUTPUT EXPECT_COUNT PNG_CHECK)
  string(REPLACE "|" ";" ${list_variable} "${${list_variable}}")
endforeach()

if(COPY_FROM)
  file(REMOVE_RECURSE ${COPY_TO})
  file(COPY ${COPY_FROM}/ DESTINATION ${COPY_TO})
endif()
if(REMOVE_FILE)
  file(REMOVE ${REMOVE_FILE})
endif()
if(BREAK_FILE)
  file(APPEND ${BREAK_FILE} "${BREAK_LINE}\n")
endif()
if(PNG)
  file(REMOVE ${PNG})
endif()

execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(output "${out}${err}")
set(failed FALSE)

if(DEFINED EXPECT_EXIT AND NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  message(SEND_ERROR "exit status ${status}, expected ${EXPECT_EXIT}")
  set(failed TRUE)
endif()
foreach(expected IN LISTS EXPECT_OUTPUT)
  if(NOT output MATCHES "${expected}")
    message(SEND_ERROR "the output does not match \"${expected}\"")
    set(failed TRUE)
  endif()
endforeach()
foreach(pair IN LISTS EXPECT_COUNT)
  string(REGEX MATCH "^(.*)=([0-9]+)$" ignored "${pair}")
  set(pattern "${CMAKE_MATCH_1}")
  set(count "${CMAKE_MATCH_2}")
  string(REGEX MATCHALL "${pattern}" found "${output}")
  list(LENGTH found found_count)
  if(NOT found_count EQUAL count)
    message(SEND_ERROR "\"${pattern}\" appears ${found_count} times, expected ${count}")
    set(failed TRUE)
  endif()
endforeach()
if(PNG)
  if(NOT EXISTS ${PNG})
    message(SEND_ERROR "no PNG was written to ${PNG}")
    set(failed TRUE)
  else()
    # The signature, then the IHDR chunk: width and height as big-endian 32-bit numbers.
    file(READ ${PNG} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT "${width}x${height}" STREQUAL "${PNG_SIZE}")
      message(SEND_ERROR "the PNG is ${width}x${height} (signature ${signature}), expected ${PNG_SIZE}")
      set(failed TRUE)
    elseif(PNG_CHECK)
      list(INSERT PNG_CHECK 1 ${PNG})
      execute_process(COMMAND ${PNG_CHECK} RESULT_VARIABLE check_status OUTPUT_VARIABLE check_out ERROR_VARIABLE check_err)
      if(NOT check_status EQUAL 0)
        message(SEND_ERROR "the PNG's pixels differ:\n${check_out}${check_err}")
        set(failed TRUE)
      endif()
    endif()
  endif()
endif()

if(failed)
  message(FATAL_ERROR "command: ${COMMAND}\noutput:\n${output}")
endif()
