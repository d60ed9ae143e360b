# Procedural materials generated on their thread: a checker of two input colours, there at the
# first frame since the scene's load waits for its materials, and a material whose "$time" input
# follows the game clock (yellow until half a second, cyan after).
zolva_add_end_to_end_bundle(ProceduralQuad "")
zolva_add_player_test(PlayerGeneratesProceduralTextures DATA ${CMAKE_CURRENT_BINARY_DIR}/ProceduralQuad/Data FRAMES 91
  SHOTS
    1 "32,160=64,191,255|96,160=255,128,0|32,224=255,128,0|480,608=64,191,255|768,384=255,255,0|600,384=64,64,64"
    10 "768,384=255,255,0"
    90 "768,384=0,255,255|96,160=255,128,0|480,608=64,191,255")
