# The column's children stacked from the top, the ignored child where its own rect puts it, the
# fitted group as wide as its children, the half-scaled image and the inch-square one. Points are
# in picture pixels from the top left (y = 768 - screen y): the column is x 40 to 160 and rows 428
# to 728 (red to 468, green 488 to 628, blue 648 on), the fitted group rows 448 to 528.
zolva_add_end_to_end_bundle(UILayoutElements UILayoutElementsScripts ZolvaEngineUIAssembly)
add_dependencies(UILayoutElementsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerLaysOutLayoutElementsOnScaledCanvases DATA ${CMAKE_CURRENT_BINARY_DIR}/UILayoutElements/Data
  FRAMES 3
  PNG_CHECK
    "100,424=64,64,64"      # above the column
    "100,448=255,0,0"       # Fixed: 20 units, 40 pixels
    "100,478=64,64,64"      # the spacing
    "100,558=0,255,0"       # Flexible: what is left
    "100,638=64,64,64"
    "100,688=0,0,255"       # Preferred: 40 units
    "100,732=64,64,64"      # below the column
    "42,448=255,0,0"        # each child the column's width
    "158,688=0,0,255"
    "36,558=64,64,64"
    "164,558=64,64,64"
    "220,708=255,255,255"   # Ignored, at its own place
    "430,488=255,255,0"     # Narrow
    "470,488=64,64,64"      # the group's spacing
    "530,488=0,255,255"     # Wide, up to the fitted width
    "576,488=0,255,255"
    "584,488=64,64,64"
    "650,243=255,0,255"     # the half-scaled image
    "704,243=64,64,64"
    "650,214=64,64,64"
    "848,680=255,128,0,3"   # an inch at the fallback density
    "892,680=255,128,0,3"
    "900,680=64,64,64"
    "848,628=64,64,64"
  EXPECT_COUNT "ScaleLog: screen size 2.000, constant 0.500, physical 1.333 at -1 dpi=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
