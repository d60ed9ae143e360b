# Two players on loopback: a server on a port the system chooses, a client that joins it. The
# driver starts both, lets the client quit first and checks what each logged.
zolva_add_end_to_end_bundle(LegacyNetwork LegacyNetworkScripts)
add_executable(LegacyNetworkTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/LegacyNetwork/LegacyNetworkTest.cpp)
zolva_apply_warnings(LegacyNetworkTest)
add_test(NAME PlayersJoinAGameOnLoopback
  COMMAND LegacyNetworkTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data)
set_tests_properties(PlayersJoinAGameOnLoopback PROPERTIES TIMEOUT 90)
