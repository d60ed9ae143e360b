# Scroll events on a clamped scroll rect: the first, (-60, -80), moves the content 60 pixels left
# and 80 up (frame 6: the view's left part shows red, its right part green, its bottom blue); the
# second, past the ends, stops it at the bottom-right quarter (yellow fills the view). Both reach
# the view's event trigger too. Points are in picture pixels from the top left (y = 768 - screen
# y): the view is x 400 to 600, rows 268 to 468.
zolva_add_end_to_end_bundle(UIScrollEvents UIScrollEventsScripts ZolvaEngineUIAssembly)
add_dependencies(UIScrollEventsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerScrollsAScrollRectByScrollEvents DATA ${CMAKE_CURRENT_BINARY_DIR}/UIScrollEvents/Data FRAMES 14
  SHOTS 6 "450,300=255,0,0|560,300=0,255,0|450,400=0,0,255|560,400=255,255,0"
  PNG_CHECK
    "500,368=255,255,0"     # the view shows the bottom-right quarter
    "300,168=255,0,0"       # the other quarters above and to the left of it
    "500,168=0,255,0"
    "300,368=0,0,255"
    "700,368=64,64,64"
  EXPECT_OUTPUT "ScrollWheel: View Scroll at frame 3\\." "ScrollWheel: handled True, content at \\(-60, 80\\)"
                "ScrollWheel: View Scroll at frame 10\\." "ScrollWheel: handled True, content at \\(-200, 200\\)"
  EXPECT_COUNT "View Scroll=2" Exception=0 "was not found=0")
