# A one-shot legacy effect of ten orange particles of 4 units at the origin, living a tenth of a
# second, drawn no wider than a quarter of the view (256 pixels): an early screenshot shows them,
# and once they have died the animator destroys the game object, so a later one shows the
# background alone. The effect's behaviour logs its destruction: in the early run only when the
# player quits.
zolva_add_end_to_end_bundle(LegacyEffect LegacyEffectScripts)
set(legacy_effect_data ${CMAKE_CURRENT_BINARY_DIR}/LegacyEffect/Data)
zolva_add_player_test(PlayerDrawsLegacyEffectEarly DATA ${legacy_effect_data} FRAMES 3
  PNG_CHECK 512,384=255,128,0 400,300=255,128,0 620,470=255,128,0 660,384=64,64,64 300,384=64,64,64 10,10=64,64,64
  EXPECT_OUTPUT "applicationWillTerminate.*EffectLifetime: destroyed"
  EXPECT_COUNT "EffectLifetime: destroyed=1" "was not found=0")
zolva_add_player_test(PlayerDrawsLegacyEffectLate DATA ${legacy_effect_data} FRAMES 30
  PNG_CHECK 512,384=64,64,64 400,300=64,64,64 620,470=64,64,64 10,10=64,64,64
  EXPECT_OUTPUT "EffectLifetime: destroyed at frame [0-9]+.*applicationWillTerminate"
  EXPECT_COUNT "EffectLifetime: destroyed=1" "was not found=0")
