# Two players on loopback: a server on a port the system chooses, a client that joins it and
# follows the states of its views. The driver starts both, lets the client quit first and checks
# what each logged and the client's last frame.
zolva_add_end_to_end_bundle(LegacyNetwork LegacyNetworkScripts)
add_executable(LegacyNetworkTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/LegacyNetwork/LegacyNetworkTest.cpp)
zolva_apply_warnings(LegacyNetworkTest)
add_test(NAME PlayersJoinAGameOnLoopback
  COMMAND LegacyNetworkTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data
          $<TARGET_FILE:ScreenshotPixels> ${CMAKE_CURRENT_BINARY_DIR}/PlayersJoinAGameOnLoopback-client.png)
set_tests_properties(PlayersJoinAGameOnLoopback PROPERTIES TIMEOUT 90)
# A host lists its game on a master server of ours that the driver runs on loopback, and a
# browser's host list shows it.
add_executable(MasterServerTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/LegacyNetwork/Tests/MasterServerTest.cpp)
target_link_libraries(MasterServerTest PRIVATE PlatformNetKitTestSupport)
zolva_apply_warnings(MasterServerTest)
add_test(NAME PlayersListAGameOnTheMasterServer
  COMMAND MasterServerTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data)
set_tests_properties(PlayersListAGameOnTheMasterServer PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77)
