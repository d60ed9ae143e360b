# Two cameras over sprites of known colours and two textures: the main one clears to grey and
# draws by sorting layer and order, blends the half-transparent square and leaves out layers 8
# and 9; the inset in the top-right quarter clears depth only and draws layer 8 alone. Points are
# in picture pixels from the top left (the main camera: x = 512 + world x, y = 384 - world y).
zolva_add_end_to_end_bundle(ForwardSprites "")
set(forward_sprites_points
    "162,384=255,0,0"        # red alone
    "262,334=0,255,0"        # green over red (a higher order)
    "362,434=0,0,255"        # blue over green (a higher sorting layer)
    "462,384=0,0,255"        # blue alone
    "662,384=159,159,159"    # half-transparent white over the background
    "762,384=255,255,128"    # half-transparent white over yellow
    "862,384=255,255,0"      # yellow alone
    "512,634=64,64,64"       # the layer-9 square is not drawn
    "532,384=64,64,64"       # nor the layer-8 square by the main camera
    "212,234=64,64,64"       # background
    "187,609=255,0,0"        # the second texture's four texels in place
    "237,609=0,255,0"
    "187,659=0,0,255"
    "237,659=255,255,255"
    "896,96=0,255,255"       # the inset's layer-8 square
    "960,140=255,128,0"      # the main camera's orange square kept under the inset
    "790,180=64,64,64"       # the inset keeps the main camera's colour
    "800,100=64,64,64")      # and draws none of the main camera's layers
zolva_add_player_test(PlayerDrawsSpritesThroughTheForwardLoop DATA ${CMAKE_CURRENT_BINARY_DIR}/ForwardSprites/Data FRAMES 2
  PNG_CHECK ${forward_sprites_points})
# The same sources built for Metal first (then OpenGL ES 3): the player draws them on the Metal
# device, over the layer, with the same pixels as on OpenGL ES.
zolva_add_end_to_end_bundle_for_apis(ForwardSpritesMetal ForwardSprites "16, 11")
set(forward_sprites_metal_data ${CMAKE_CURRENT_BINARY_DIR}/ForwardSpritesMetal/Data)
zolva_add_player_test(PlayerDrawsSpritesOnTheMetalDevice DATA ${forward_sprites_metal_data} FRAMES 2
  PNG_CHECK ${forward_sprites_points}
  EXPECT_COUNT "Initializing Metal device caps=1" "Metal: Error=0" "Shader Unsupported=0")
zolva_add_alike_runs_test(PlayerDrawsSpritesAlikeOnMetalAndOpenGLES
  FIRST --frames 2 --data ${CMAKE_CURRENT_BINARY_DIR}/ForwardSprites/Data
  SECOND --frames 2 --data ${forward_sprites_metal_data} TOLERANCE 1)
