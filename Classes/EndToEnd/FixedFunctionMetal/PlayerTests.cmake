# Fixed-function materials on the Metal device (the sources built for Metal first, then OpenGL ES
# 3): the device generates their programs. Points are in picture pixels from the top left
# (x = 512 + world x, y = 384 - world y); each quad shows the checker's four texels or one colour.
# The lit quad, from the lighting formulas: emission 0 + ambient 0.2 x scene ambient 0.25 = 0.05;
# the white sun (0.5, halved for the generated programs: 0.25) falls straight on it, adding 0.25;
# the red moon (1, halved: 0.5) falls at 60 degrees, adding 0.5 x 0.5 = 0.25 to red: 0.55, 0.3, 0.3.
# The fogged quad: fog 1 - z / 0.02 at the device depth z = 0.0097 of a quad ten units away
# (near 0.3, far 1000) is 0.515, so white over blue gives 0.515, 0.515, 1.
zolva_add_end_to_end_bundle_for_apis(FixedFunctionMetal FixedFunctionMetal "16, 11")
set(fixed_function_metal_data ${CMAKE_CURRENT_BINARY_DIR}/FixedFunctionMetal/Data)
zolva_add_player_test(PlayerDrawsFixedFunctionMaterialsOnTheMetalDevice DATA ${fixed_function_metal_data} FRAMES 2
  PNG_CHECK
    "87,334=255,0,0"         # the checker times (1, 0.6, 0.2)
    "187,334=0,153,0"
    "87,434=0,0,51"
    "187,434=255,153,51"
    "337,334=255,153,153"    # the checker 60 % of the way to white
    "437,334=153,255,153"
    "337,434=153,153,255"
    "437,434=255,255,255"
    "637,384=140,76,76"      # lit by the two lights over the ambient
    "887,384=131,131,255"    # fogged
    "262,384=0,0,0"          # cleared between the quads
    "512,100=0,0,0"
  EXPECT_COUNT "Initializing Metal device caps=1" "Metal: Error=0" "Shader Unsupported=0" "Error:=0")
