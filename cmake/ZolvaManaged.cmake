# Managed assemblies compiled with Mono's C# compiler.

find_program(ZOLVA_MCS mcs REQUIRED)
set(ZOLVA_MANAGED_OUTPUT_DIR ${CMAKE_BINARY_DIR}/Managed)

# zolva_add_managed_assembly(<target> OUTPUT <file.dll> DIRECTORY <dir>... [REFERENCES <targets>...])
# Compiles every .cs under the <dir>s into ${CMAKE_BINARY_DIR}/Managed/<file.dll> (<file.dll> may name a
# subfolder, for a test copy of an assembly that must not replace the real one). REFERENCES names other
# managed assembly targets; the assembly is rebuilt when one of them or one of its sources changes.
function(zolva_add_managed_assembly name)
  cmake_parse_arguments(ARG "" "OUTPUT" "DIRECTORY;REFERENCES" ${ARGN})
  set(sources)
  foreach(directory IN LISTS ARG_DIRECTORY)
    file(GLOB_RECURSE directory_sources CONFIGURE_DEPENDS "${directory}/*.cs")
    list(APPEND sources ${directory_sources})
  endforeach()
  set(output ${ZOLVA_MANAGED_OUTPUT_DIR}/${ARG_OUTPUT})
  get_filename_component(output_dir ${output} DIRECTORY)
  set(reference_args)
  set(reference_files)
  foreach(reference IN LISTS ARG_REFERENCES)
    get_target_property(reference_file ${reference} ZOLVA_MANAGED_FILE)
    list(APPEND reference_args -r:${reference_file})
    list(APPEND reference_files ${reference_file})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${ZOLVA_MCS} -langversion:7.2 -target:library -nologo -optimize+ -debug- -warnaserror+ -unsafe
            -out:${output} ${reference_args} ${sources}
    DEPENDS ${sources} ${reference_files}
    COMMENT "Compiling managed assembly ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
  set_target_properties(${name} PROPERTIES ZOLVA_MANAGED_FILE ${output})
  if(ARG_REFERENCES)
    add_dependencies(${name} ${ARG_REFERENCES})
  endif()
endfunction()
