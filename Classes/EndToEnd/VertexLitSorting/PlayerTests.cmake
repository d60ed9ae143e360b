# Screen x = 512 + world x. The yellow square covers the blue one where they overlap (the depth
# test). The red glass is drawn before the green glass in front of it, though the scene lists it
# after: where they overlap, green over red over grey gives (80, 143, 16); the other order would
# give (143, 80, 16). Each glass alone over grey: green (32, 159, 32), red (159, 32, 32).
zolva_add_end_to_end_bundle(VertexLitSorting "")
zolva_add_player_test(PlayerSortsVertexLitObjects DATA ${CMAKE_CURRENT_BINARY_DIR}/VertexLitSorting/Data FRAMES 2
  PNG_CHECK 662,384=80,143,16 562,384=32,159,32 762,384=159,32,32 212,384=0,0,255 312,384=255,255,0 420,384=255,255,0
    487,384=64,64,64 900,384=64,64,64)
