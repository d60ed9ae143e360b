# Frame 30, half a second in: where both particles overlap, the left system shows its older
# particle (half way from blue to red), the right its younger (three tenths). One unit is 76.8
# pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleSorting "")
zolva_add_player_test(PlayerSortsParticlesByAge DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleSorting/Data
  FRAMES 31
  PNG_CHECK
    "358,384=127,0,127,6"   # oldest in front
    "300,384=127,0,127,6"
    "666,384=76,0,178,6"    # youngest in front
    "720,384=76,0,178,6"
    "512,384=64,64,64")
