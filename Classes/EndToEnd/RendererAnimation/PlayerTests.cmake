# An animator's clip stepping at half time through the renderer classes' animation bindings: at
# frame 10 the tinted quad is red (its property block), the swapped quad blue, the sprite the small
# square and the plate unwidened; at frame 50 the tinted quad is green, the swapped quad has its
# yellow material, the sprite is the big square and the plate's blend shape has widened it to the
# right. The quad sharing the tinted quad's material stays white throughout.
zolva_add_end_to_end_bundle(RendererAnimation "")
zolva_add_player_test(PlayerAnimatesRendererProperties DATA ${CMAKE_CURRENT_BINARY_DIR}/RendererAnimation/Data FRAMES 51
  SHOTS 10 "282,230=255,0,0|282,538=255,255,255|512,230=0,0,255|742,230=255,0,255|680,170=0,0,0|512,538=255,255,0|590,538=0,0,0"
    50 "282,230=0,255,0|282,538=255,255,255|512,230=255,255,0|680,170=255,0,255|590,538=255,255,0")
