# Screen pixels from the top left: x = 512 + 128 x, y = 384 - 128 y. The renderers' own
# transforms, far off screen, play no part.
zolva_add_end_to_end_bundle(StaticBatching "")
zolva_add_player_test(PlayerDrawsStaticallyBatchedRenderers DATA ${CMAKE_CURRENT_BINARY_DIR}/StaticBatching/Data FRAMES 2
  PNG_CHECK 128,384=255,0,0 70,330=255,0,0 896,384=0,0,255 950,438=0,0,255 512,192=255,255,0 512,384=64,64,64
    512,300=64,64,64 300,384=64,64,64)
