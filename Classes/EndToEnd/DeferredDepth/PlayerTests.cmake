# Leftovers in the deferred depth: the strip shows the camera depth texture as grey, 0.75 (191)
# over the lit quad, which the base pass put there, and over the leftover quad, whose shadow-caster
# pass drew it because the main light casts shadows; white (the cleared depth) elsewhere. Below the
# strip the lit quad shows the point light's colour through the light buffer and the leftover its
# forward yellow.
zolva_add_end_to_end_bundle(DeferredDepth "")
zolva_add_player_test(PlayerDrawsLeftoversIntoTheDeferredDepth DATA ${CMAKE_CURRENT_BINARY_DIR}/DeferredDepth/Data FRAMES 3
  PNG_CHECK 379,347=191,191,191 645,347=191,191,191 512,347=255,255,255 200,347=255,255,255
    379,420=128,64,255 645,420=255,255,0 512,500=0,0,128
  EXPECT_COUNT "Creating OpenGL ES 3.2 graphics device=1")
