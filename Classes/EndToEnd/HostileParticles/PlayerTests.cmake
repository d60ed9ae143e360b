# Particle systems with hostile stored settings, a huge speed and a huge cap and rate: the frames
# stay short and the memory bounded, and the fast system is drawn left of the centre.
zolva_add_end_to_end_bundle(HostileParticles "")
zolva_add_player_test(PlayerKeepsHostileParticleSystemsBounded DATA ${CMAKE_CURRENT_BINARY_DIR}/HostileParticles/Data FRAMES 3
  PNG_CHECK 281,384=255,128,0 10,10=64,64,64)
