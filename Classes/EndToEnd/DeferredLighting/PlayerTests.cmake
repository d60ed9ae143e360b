# A legacy deferred camera: a point light's colour reaches the white quad through the light
# buffer (its test light shader from the graphics settings), the red sprite, whose shader has no
# pre-pass, is drawn forward after it, and the background keeps the camera's clear.
zolva_add_end_to_end_bundle(DeferredLighting "")
zolva_add_player_test(PlayerDrawsALegacyDeferredCamera DATA ${CMAKE_CURRENT_BINARY_DIR}/DeferredLighting/Data FRAMES 2
  PNG_CHECK 379,384=128,64,255 712,384=255,0,0 512,100=0,0,128)
