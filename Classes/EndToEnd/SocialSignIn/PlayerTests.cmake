# A script signs in to the game services and, once signed in, reports a score: each answer comes
# in a later frame than its request, the score's after the sign-in's. The service answers on a
# thread of its own; the probe gives up 10 ms a frame while it waits, so a busy machine has six
# seconds to run that thread.
zolva_add_end_to_end_bundle(SocialSignIn SocialSignInScripts)
zolva_add_player_test(PlayerSignsInToTheGameServices DATA ${CMAKE_CURRENT_BINARY_DIR}/SocialSignIn/Data FRAMES 600
  EXPECT_COUNT "SocialProbe: signed in True as Player, later frame True=1" "SocialProbe: score reported True, later frame True=1"
  EXPECT_OUTPUT "SocialProbe: signing in.*SocialProbe: signed in.*SocialProbe: score reported")
