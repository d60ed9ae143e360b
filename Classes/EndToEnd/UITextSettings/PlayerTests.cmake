# Each panel's text as its settings lay it out. Points are in picture pixels from the top left
# (y = 768 - screen y): "Wrapped" is x 50 to 350, rows 68 to 268, its three lines within rows 68
# to 180; "Centred" x 400 to 700, rows 68 to 168; "BestFit" x 400 to 700, rows 218 to 318; "Rich"
# x 50 to 550, rows 388 to 468; "Overflow" x 750 to 850, rows 108 to 168.
zolva_add_end_to_end_bundle(UITextSettings UITextSettingsScripts ZolvaEngineUIAssembly)
add_dependencies(UITextSettingsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerDrawsUITextSettings DATA ${CMAKE_CURRENT_BINARY_DIR}/UITextSettings/Data FRAMES 4
  PNG_CHECK
    "52,72-348,100~0,0,0>=100"         # the first wrapped line
    "52,145-348,175~0,0,0>=30"         # the third
    "52,190-348,265~0,0,0<=0"          # and nothing below
    "510,100-590,135~0,0,0>=50"        # "Zolva" in the middle
    "402,70-500,166~0,0,0<=0"          # nothing to its left or right
    "600,70-698,166~0,0,0<=0"
    "402,225-520,310~0,0,0>=1500"      # "FIT" at the largest size that fits
    "530,222-698,315~0,0,0<=0"
    "50,410-110,445~255,0,0>=40"       # the red word
    "115,410-250,445~0,0,0>=50"        # and the black ones
    "852,120-990,160~0,0,0>=50"        # the line run on past its panel
  EXPECT_COUNT "TextSizes: wrapped preferred height several lines, min width 0, flexible -1, priority 0=1"
               "TextSizes: best fit between 10 and 80, on, alignment MiddleLeft=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
