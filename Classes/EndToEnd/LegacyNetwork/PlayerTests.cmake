# Two players on loopback: a server on a port the system chooses, a client that joins it and
# follows the states of its views. The driver starts both, lets the client quit first and checks
# what each logged and the client's last frame.
zolva_add_end_to_end_bundle(LegacyNetwork LegacyNetworkScripts)
add_executable(LegacyNetworkTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/LegacyNetwork/Tests/LegacyNetworkTest.cpp)
target_link_libraries(LegacyNetworkTest PRIVATE PlatformNetKitTestSupport)
zolva_apply_warnings(LegacyNetworkTest)
add_test(NAME PlayersJoinAGameOnLoopback
  COMMAND LegacyNetworkTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data
          $<TARGET_FILE:ScreenshotPixels> ${CMAKE_CURRENT_BINARY_DIR}/PlayersJoinAGameOnLoopback-client.png)
set_tests_properties(PlayersJoinAGameOnLoopback PROPERTIES TIMEOUT 90)
# The same game through a proxy of ours that the driver runs: the clients reach the server only
# through it.
add_test(NAME PlayersJoinAGameThroughAProxy
  COMMAND LegacyNetworkTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data
          $<TARGET_FILE:ScreenshotPixels> ${CMAKE_CURRENT_BINARY_DIR}/PlayersJoinAGameThroughAProxy-client.png --through-proxy)
set_tests_properties(PlayersJoinAGameThroughAProxy PROPERTIES TIMEOUT 90)
# And by the server's GUID through a NAT facilitator of ours that the driver runs.
add_test(NAME PlayersJoinAGameThroughAFacilitator
  COMMAND LegacyNetworkTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data
          $<TARGET_FILE:ScreenshotPixels> ${CMAKE_CURRENT_BINARY_DIR}/PlayersJoinAGameThroughAFacilitator-client.png
          --through-facilitator)
set_tests_properties(PlayersJoinAGameThroughAFacilitator PROPERTIES TIMEOUT 90)
# A host lists its game on a master server of ours that the driver runs on loopback, and a
# browser's host list shows it.
add_executable(MasterServerTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/LegacyNetwork/Tests/MasterServerTest.cpp)
target_link_libraries(MasterServerTest PRIVATE PlatformNetKitTestSupport)
zolva_apply_warnings(MasterServerTest)
add_test(NAME PlayersListAGameOnTheMasterServer
  COMMAND MasterServerTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data)
set_tests_properties(PlayersListAGameOnTheMasterServer PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77)
# A player's script runs the connection tests against a tester of ours on loopback, and a ping.
add_executable(NetworkProbeTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/LegacyNetwork/Tests/NetworkProbeTest.cpp)
target_link_libraries(NetworkProbeTest PRIVATE PlatformNetKitTestSupport)
zolva_apply_warnings(NetworkProbeTest)
add_test(NAME PlayerTestsItsConnectionAndPings
  COMMAND NetworkProbeTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/LegacyNetwork/Data)
set_tests_properties(PlayerTestsItsConnectionAndPings PROPERTIES TIMEOUT 90)
