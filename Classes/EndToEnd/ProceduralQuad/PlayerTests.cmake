# Procedural materials generated on their thread: a checker of two input colours, there at the
# first frame since the scene's load waits for its materials, and a material whose "$time" input
# follows the game clock (yellow until half a second, cyan after; a script makes each frame last at
# least 2 ms, so it is cyan by frame 300). A script reads the checker's pixels (readable) and is
# refused the blinking material's (not readable); another copies the blinking material for a
# second quad, which shows the shared textures until its rebuild in frame 40 makes the copy's own:
# generated from the inputs copied at start (time 0), it stays yellow while the shared texture
# turns cyan. The copy's generation takes the procedural thread some frames, so the run goes on to
# frame 300 and shows the copy at its end.
zolva_add_end_to_end_bundle(ProceduralQuad ProceduralQuadScripts)
zolva_add_player_test(PlayerGeneratesProceduralTextures DATA ${CMAKE_CURRENT_BINARY_DIR}/ProceduralQuad/Data FRAMES 301
  EXPECT_COUNT "Reader: Checker_diffuse 4096 pixels, first \\(255, 128, 0\\), ninth \\(64, 191, 255\\)=1"
    "The isReadable property of Procedural Blink should be set to true in order to use GetPixels32 on its texture outputs\\.=1"
    "Texture data not accessible\\.=1" "Reader: Blink_diffuse unreadable=1"
    "Copier: copied Blink, a new procedural material: True=1" "Copier: frame 1 own texture: False=1"
    "Copier: own texture after the rebuild=1" "Copier: own texture before=0" "Exception=0"
  SHOTS
    1 "32,160=64,191,255|96,160=255,128,0|32,224=255,128,0|480,608=64,191,255|768,384=255,255,0|600,384=64,64,64|768,128=255,255,0"
    10 "768,384=255,255,0|768,128=255,255,0"
    90 "96,160=255,128,0|480,608=64,191,255"
    300 "768,384=0,255,255|768,128=255,255,0")
# The same bundle run again after its cached outputs and the download cache's "__info" files were
# replaced by named pipes: the player regenerates what it cannot read, shows the same checker and
# quits in its time instead of waiting for the pipes' other ends.
zolva_add_player_test(PlayerRunsWithPipesInItsCaches DATA ${CMAKE_CURRENT_BINARY_DIR}/ProceduralQuad/Data FRAMES 91
  PREFIX sh ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/ProceduralQuad/WithPipedCaches.sh
  EXPECT_OUTPUT "WithPipedCaches: pipes in place of [1-9][0-9]* cached outputs and [1-9][0-9]* info files"
  EXPECT_COUNT "Exception=0"
  SHOTS
    1 "32,160=64,191,255|96,160=255,128,0|32,224=255,128,0|480,608=64,191,255"
    90 "96,160=255,128,0|480,608=64,191,255"
  TIMEOUT 120)
