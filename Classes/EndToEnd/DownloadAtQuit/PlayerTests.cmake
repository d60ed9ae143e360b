# A player quit while a large download streams in from a server on loopback: the transfer is
# stopped and its thread joined before the run loop goes, and the player ends cleanly.
zolva_add_end_to_end_bundle(DownloadAtQuit DownloadAtQuitScripts)
add_executable(QuitDuringDownloadTest ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/DownloadAtQuit/Tests/QuitDuringDownloadTest.cpp)
target_link_libraries(QuitDuringDownloadTest PRIVATE Threads::Threads)
zolva_apply_warnings(QuitDuringDownloadTest)
add_test(NAME PlayerQuitsDuringALargeDownload
  COMMAND QuitDuringDownloadTest $<TARGET_FILE:zolva-player> ${CMAKE_CURRENT_BINARY_DIR}/DownloadAtQuit/Data)
set_tests_properties(PlayerQuitsDuringALargeDownload PROPERTIES TIMEOUT 90)
