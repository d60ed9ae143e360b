# A build whose graphics APIs start with Metal runs the player on the Metal device, over the layer
# on OpenGL ES: the camera's clear reaches the presented frame.
zolva_add_end_to_end_bundle(MetalClear "")
zolva_add_player_test(PlayerRunsOnTheMetalDevice DATA ${CMAKE_CURRENT_BINARY_DIR}/MetalClear/Data FRAMES 3
  PNG_CHECK 512,384=51,102,153 5,5=51,102,153 1018,762=51,102,153
  EXPECT_COUNT "Initializing Metal device caps=1")
