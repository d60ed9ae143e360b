# A vertex-lit camera: the point light's colour reaches the white quad through the vertex lights
# the loop sets up for its vertex-lit pass, the red sprite is drawn by its pass that runs on every
# path, and the background keeps the camera's clear.
zolva_add_end_to_end_bundle(VertexLit "")
zolva_add_player_test(PlayerDrawsAVertexLitCamera DATA ${CMAKE_CURRENT_BINARY_DIR}/VertexLit/Data FRAMES 2
  PNG_CHECK 379,384=128,64,255 712,384=255,0,0 512,100=0,0,128)
