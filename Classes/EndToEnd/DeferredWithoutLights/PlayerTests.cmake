# Each quad shows half its light buffer's colour plus a quarter grey. With no light drawn the
# final passes read the loop's stand-in buffer: white in low dynamic range (191 on the left), black
# in high dynamic range (64 on the right). The cameras' blue clear is around them.
zolva_add_end_to_end_bundle(DeferredWithoutLights "")
zolva_add_player_test(PlayerDrawsLegacyDeferredWithoutLights DATA ${CMAKE_CURRENT_BINARY_DIR}/DeferredWithoutLights/Data FRAMES 2
  PNG_CHECK 256,384=191,191,191 192,320=191,191,191 320,448=191,191,191 768,384=64,64,64 704,320=64,64,64 832,448=64,64,64
    100,100=0,0,128 512,384=0,0,128 900,600=0,0,128)
