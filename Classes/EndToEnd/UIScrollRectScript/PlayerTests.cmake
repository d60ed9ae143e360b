# Before the script scrolls (frame 1), the content's red top-left quarter fills the view; once it
# has set the view to its right end and its bottom (frame 3), the yellow bottom-right quarter
# does, the content having moved 200 pixels left and up, and the stopped view does not move on.
# Points are in picture pixels from the top left (y = 768 - screen y): the view is x 400 to 600,
# rows 268 to 468.
zolva_add_end_to_end_bundle(UIScrollRectScript UIScrollRectScriptScripts ZolvaEngineUIAssembly)
add_dependencies(UIScrollRectScriptBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerScrollsAScrollRectFromAScript DATA ${CMAKE_CURRENT_BINARY_DIR}/UIScrollRectScript/Data FRAMES 7
  SHOTS 1 "500,368=255,0,0|700,368=0,255,0|500,568=0,0,255"
  PNG_CHECK
    "500,368=255,255,0"     # the view shows the bottom-right quarter
    "300,168=255,0,0"       # the other quarters above and to the left of it
    "500,168=0,255,0"
    "300,368=0,0,255"
    "700,368=64,64,64"
  EXPECT_COUNT "ScrollDriver: at \\(1.00, 0.00\\), moving 0.00, inertia True, Clamped=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
