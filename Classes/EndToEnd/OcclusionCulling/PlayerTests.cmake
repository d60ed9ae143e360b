# Occlusion culling from the scene's occlusion data: the green quad behind the open door and the
# blue one in the camera's room are drawn; the red quad behind the closed door (an object of the
# data) and the yellow one in the same room (no object of the data, tested against the rooms the
# camera sees) are culled although both lie in the view.
zolva_add_end_to_end_bundle(OcclusionCulling "")
zolva_add_player_test(PlayerCullsThroughClosedPortals DATA ${CMAKE_CURRENT_BINARY_DIR}/OcclusionCulling/Data FRAMES 3
  PNG_CHECK 379,384=0,255,0 512,134=0,0,255 645,384=0,0,128 645,583=0,0,128 512,600=0,0,128)
