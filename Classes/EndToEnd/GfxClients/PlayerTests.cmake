# One bundle run on the graphics device directly and behind the threaded device client, with and
# without its render thread: each run's last frame is the same picture (CheckGfxClients.cmake).
# The first screen's and the sprites' bundles, and the game's bundle at its home screen.
function(zolva_add_gfx_clients_test name data frames)
  set(command $<TARGET_FILE:zolva-player> --headless --frames ${frames} --data ${data})
  string(JOIN "|" command env -u LANGUAGE LANG=en ${command})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${command}" -DPNG_BASE=${CMAKE_CURRENT_BINARY_DIR}/${name}
    -DSAME=$<TARGET_FILE:ScreenshotPixels> -P ${PROJECT_SOURCE_DIR}/Classes/EndToEnd/CheckGfxClients.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 180)
endfunction()

zolva_add_gfx_clients_test(PlayerDrawsTheFirstScreenThroughTheDeviceClients ${CMAKE_CURRENT_BINARY_DIR}/FirstScreen/Data 3)
zolva_add_gfx_clients_test(PlayerDrawsSpritesThroughTheDeviceClients ${CMAKE_CURRENT_BINARY_DIR}/ForwardSprites/Data 2)
zolva_add_gfx_clients_test(PlayerDrawsTheHomeScreenThroughTheDeviceClients ${CMAKE_BINARY_DIR}/Bundle/Data 8)
