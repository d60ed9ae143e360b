# The base pass marks the layer-9 quad's pixels in the stencil with the bit the loop gives that
# layer (the one layer some light leaves out); the light's draw skips them. The layer-0 quad shows
# the light's colour through the light buffer, the layer-9 one no light at all (black), though the
# light's volume covers both.
zolva_add_end_to_end_bundle(DeferredLightLayers "")
zolva_add_player_test(PlayerKeepsALightOffAnExcludedLayer DATA ${CMAKE_CURRENT_BINARY_DIR}/DeferredLightLayers/Data FRAMES 2
  PNG_CHECK 379,384=128,64,255 330,340=128,64,255 645,384=0,0,0 700,430=0,0,0 512,384=0,0,128 512,100=0,0,128)
