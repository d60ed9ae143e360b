# The shader-language scanner and grammar are generated at build time into the Shaders library.
find_package(FLEX REQUIRED)
find_package(BISON REQUIRED)

set(shader_language_dir ${CMAKE_CURRENT_LIST_DIR})
set(shader_language_out ${CMAKE_CURRENT_BINARY_DIR}/Language)
file(MAKE_DIRECTORY ${shader_language_out})

bison_target(ShaderGrammar ${shader_language_dir}/ShaderGrammar.y ${shader_language_out}/ShaderGrammarParser.cpp
             DEFINES_FILE ${shader_language_out}/ShaderGrammarParser.h COMPILE_FLAGS "-Wall -Wno-yacc")
flex_target(ShaderScanner ${shader_language_dir}/ShaderScanner.l ${shader_language_out}/ShaderScannerLexer.cpp)
add_flex_bison_dependency(ShaderScanner ShaderGrammar)

target_sources(Shaders PRIVATE ${BISON_ShaderGrammar_OUTPUTS} ${FLEX_ShaderScanner_OUTPUTS})
target_include_directories(Shaders PUBLIC ${shader_language_out})
# Generated code: the skeletons' own warnings are not ours to fix.
set_source_files_properties(${BISON_ShaderGrammar_OUTPUTS} ${FLEX_ShaderScanner_OUTPUTS}
                            PROPERTIES COMPILE_OPTIONS "-Wno-sign-compare;-Wno-unused-function")

if(TARGET ShadersTests)
  file(GLOB shader_language_tests CONFIGURE_DEPENDS ${shader_language_dir}/Tests/*.cpp)
  target_sources(ShadersTests PRIVATE ${shader_language_tests})
endif()

# Text through the scanner and grammar into parsed records.
zolva_add_fuzz_target(ShaderLanguageFuzz SOURCES ${shader_language_dir}/Fuzz/ShaderLanguageFuzz.cpp DEPENDS Shaders
  CORPUS ${shader_language_dir}/Fuzz/Seeds INSTRUMENT Shaders)
