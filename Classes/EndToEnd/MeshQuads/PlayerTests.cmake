# Sprites of two textures beside mesh renderers of the built-in quad (coloured by its texture
# coordinates, front faces only) and of a packed mesh source (its vertex colours).
zolva_add_end_to_end_bundle(MeshQuads "")
zolva_add_player_test(PlayerDrawsQuadMeshes DATA ${CMAKE_CURRENT_BINARY_DIR}/MeshQuads/Data FRAMES 2
  PNG_CHECK
    "162,384=255,0,0"        # the red sprite
    "337,359=255,0,0"        # the second texture's four texels
    "387,359=0,255,0"
    "337,409=0,0,255"
    "387,409=255,255,255"
    "561,434=63,63,0"        # the quad's texture coordinates rise to the right and upwards
    "661,434=191,63,0"
    "561,334=63,191,0"
    "661,334=191,191,0"
    "502,384=64,64,64"       # background left of the quad
    "862,384=0,255,255"      # the packed mesh's square
    "952,414=255,0,255"      # and its triangle
    "922,344=64,64,64")      # background beside the triangle
