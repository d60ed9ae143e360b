# A frame that never ends: the first termination signal is a request the frame keeps waiting,
# the second ends the player at once.
zolva_add_end_to_end_bundle(LongFrame LongFrameScripts)
add_executable(QuitSignalTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/QuitSignalTest.cpp)
zolva_apply_warnings(QuitSignalTest)
add_test(NAME PlayerQuitsAtOnceOnASecondSignal
  COMMAND QuitSignalTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LongFrame/Data)
set_tests_properties(PlayerQuitsAtOnceOnASecondSignal PROPERTIES TIMEOUT 90)
