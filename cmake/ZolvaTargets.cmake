# Helpers shared by every engine library, test binary and benchmark.

# Under the sanitizers every process the build or the tests start reads the one suppression file
# (leaks of third-party libraries) and stops at the first undefined behaviour.
# The address sanitizer is kept off __tls_get_addr: its runtime guesses the bounds of a
# library's dynamic thread-local block from the bytes before it, and when a block the C library
# allocates lands 16 bytes into a page (the GL driver's code generator allocates one on the main
# thread) the guess is garbage and the leak checker's thread scan crashes at exit. Those blocks are
# heap blocks the thread's descriptor reaches, so the leak check still scans them.
set(ZOLVA_SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=intercept_tls_get_addr=0"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/LeakSanitizer.supp:print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
# A command prefix that runs a built tool with that environment; empty without the sanitizers.
if(ZOLVA_SANITIZE)
  set(ZOLVA_TOOL_LAUNCHER ${CMAKE_COMMAND} -E env ${ZOLVA_SANITIZER_ENVIRONMENT})
else()
  set(ZOLVA_TOOL_LAUNCHER)
endif()

# A test's own folder, <build>/TestFolders/<test>, holds its home, its user data, cache and
# configuration folders and its temporary folder, so that no test reads or writes the user's saves,
# preferences or caches and no scratch file outlives the run. The folders are made afresh by a
# setup fixture before the tests and removed by a clean-up fixture after the last one
# (zolva_add_test_folder_fixtures); CTest adds both to any selection of tests.
function(zolva_apply_test_environment_to test)
  get_property(fixtures TEST ${test} PROPERTY FIXTURES_REQUIRED)
  if(ZolvaTestFolders IN_LIST fixtures)
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/TestFolders/${test})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    HOME=${folder}/home XDG_DATA_HOME=${folder}/home/.local/share XDG_CACHE_HOME=${folder}/home/.cache
    XDG_CONFIG_HOME=${folder}/home/.config TMPDIR=${folder}/tmp TEST_TMPDIR=${folder}/tmp)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ZolvaTestFolders)
  set_property(GLOBAL APPEND PROPERTY ZOLVA_TESTS_WITH_FOLDERS ${test})
  if(ZOLVA_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${ZOLVA_SANITIZER_ENVIRONMENT})
  endif()
endfunction()

# Gives every test registered so far in the current directory its own folders and, under the
# sanitizers, their environment; a list file that adds tests of its own calls it after the last one.
function(zolva_apply_test_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    zolva_apply_test_environment_to(${test})
  endforeach()
endfunction()

# The fixtures that make and remove the folders of every test given them; called once, at the end
# of the top-level list file.
function(zolva_add_test_folder_fixtures)
  if(NOT ZOLVA_BUILD_TESTS)
    return()
  endif()
  set(root ${CMAKE_BINARY_DIR}/TestFolders)
  get_property(tests GLOBAL PROPERTY ZOLVA_TESTS_WITH_FOLDERS)
  add_test(NAME TestFoldersMade COMMAND ${CMAKE_COMMAND} -DROOT=${root} "-DTESTS=${tests}"
    -P ${PROJECT_SOURCE_DIR}/cmake/TestFolders.cmake)
  set_tests_properties(TestFoldersMade PROPERTIES FIXTURES_SETUP ZolvaTestFolders)
  add_test(NAME TestFoldersRemoved COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${PROJECT_SOURCE_DIR}/cmake/TestFolders.cmake)
  set_tests_properties(TestFoldersRemoved PROPERTIES FIXTURES_CLEANUP ZolvaTestFolders)
endfunction()

function(zolva_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(ZOLVA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(ZOLVA_SANITIZE_THREADS)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# zolva_add_library(<name> DIRECTORY <dir> [SCRIPTED] [DEPENDS <targets>...])
# Builds every .cpp under <dir> except its Tests/ and Benchmarks/ folders. SCRIPTED marks a module
# that holds internal calls of ZolvaEngine.dll beyond the ones every scripted process links
# (ZOLVA_SCRIPTING_BINDINGS): the check that every internal call is bound links it and runs its
# registration entry, Register<name> in <dir>/<name>Registration.h (zolva_link_scripted_libraries).
function(zolva_add_library name)
  cmake_parse_arguments(ARG "SCRIPTED" "DIRECTORY" "DEPENDS" ${ARGN})
  if(ARG_SCRIPTED)
    set_property(GLOBAL APPEND PROPERTY ZOLVA_SCRIPTED_LIBRARIES ${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*.cpp" "${ARG_DIRECTORY}/*.c")
  list(FILTER sources EXCLUDE REGEX "/(Tests|Benchmarks|Fuzz)/")
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES ZOLVA_DIRECTORY ${ARG_DIRECTORY})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  zolva_apply_warnings(${name})
endfunction()

# zolva_link_scripted_libraries(<target>)
# Links every library added SCRIPTED into <target> and compiles into it ScriptedLibraries.cpp, which
# defines ScriptedLibraryEntries() (Runtime/Mono/ScriptBindings/Tests/ScriptedLibraries.h): their
# registration entries, in the order the libraries were added. Call once every library is added.
function(zolva_link_scripted_libraries target)
  get_property(libraries GLOBAL PROPERTY ZOLVA_SCRIPTED_LIBRARIES)
  set(includes "")
  set(entries "")
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} ZOLVA_DIRECTORY)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    string(APPEND includes "#include \"${folder}/${library}Registration.h\"\n")
    string(APPEND entries "        &Register${library},\n")
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/Generated/${target}/ScriptedLibraries.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "// Generated by zolva_link_scripted_libraries from the libraries added SCRIPTED.
#include \"Runtime/Mono/ScriptBindings/Tests/ScriptedLibraries.h\"

${includes}
const std::vector<RegistrationEntry>& ScriptedLibraryEntries()
{
    static const std::vector<RegistrationEntry> entries = {
${entries}    };
    return entries;
}
" @ONLY)
  target_sources(${target} PRIVATE ${file})
  target_link_libraries(${target} PRIVATE ${libraries})
endfunction()

# zolva_add_scripting_stand_ins(<target>)
# Compiles into a test binary that loads ZolvaEngine.dll without the 3D physics and animation modules
# the stand-ins of their internal calls (test support in each module's Tests/StandIns folder); the
# binary registers them through RegisterPhysics3DStandIns and RegisterAnimatorStandIns.
function(zolva_add_scripting_stand_ins target)
  set(sources ${PROJECT_SOURCE_DIR}/Runtime/Physics3D/Tests/StandIns/Physics3DStandIns.cpp
              ${PROJECT_SOURCE_DIR}/Runtime/Animation/Tests/StandIns/AnimatorStandIns.cpp)
  # Kept out of the test batches: their file-local functions are named after the managed calls.
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${sources})
  # The animator's name hash is zlib's CRC-32.
  find_package(ZLIB REQUIRED)
  target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
endfunction()

# zolva_add_tests(<name> DIRECTORY <dir> DEPENDS <targets>...)
# One GoogleTest binary from every .cpp in <dir>, not in its subfolders (which may hold binaries of
# their own); registered with CTest. A TestMain.cpp in <dir> provides main(); otherwise
# GoogleTest's own is linked.
# The sources are compiled in batches of eight, each batch one translation unit: GoogleTest and
# the engine headers a test includes are parsed once per batch instead of once per file, which
# makes the tests, most of a clean build, about three times cheaper to compile. The files of one
# test binary therefore share file scope: two of them must not both define a file-local helper
# (anonymous namespace or static) of the same name and signature, nor leave a macro defined.
function(zolva_add_tests name)
  if(NOT ZOLVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIRECTORY" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIRECTORY}/*.cpp")
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${ZOLVA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
  if(ZOLVA_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its sources, and GCC warns about every test whose fixture sits in an
    # anonymous namespace of an included file, as it would for one in a header.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # Test code is compiled much and runs little (the code under test keeps the build's level).
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O1>)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT EXISTS "${ARG_DIRECTORY}/TestMain.cpp")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  zolva_apply_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  zolva_apply_test_environment_to(${name})
endfunction()

# zolva_add_benchmark(<name> SOURCES <files>... DEPENDS <targets>...)
function(zolva_add_benchmark name)
  if(NOT ZOLVA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark Threads::Threads)
  zolva_apply_warnings(${name})
endfunction()

# zolva_add_fuzz_target(<name> SOURCES <files>... DEPENDS <targets>... CORPUS <folder>
#                       [INSTRUMENT <libraries>...])
# A fuzz harness (LLVMFuzzerTestOneInput) and a test <name>Replay that runs every input of its
# corpus once. The normal build links the harness with the replay driver; ZOLVA_FUZZ links it with
# libFuzzer instead, and gives the INSTRUMENT libraries coverage feedback.
function(zolva_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPENDS;INSTRUMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  zolva_apply_warnings(${name})
  set(replay_options)
  if(ZOLVA_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    foreach(library IN LISTS ARG_INSTRUMENT)
      target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
    # Runs the corpus once and leaves it as it is; an input that takes longer than a second is a
    # finding, as in scripts/fuzz.sh.
    set(replay_options -runs=0 -timeout=1)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/Runtime/CoreServices/Fuzz/FuzzReplayMain.cpp)
  endif()
  if(ZOLVA_BUILD_TESTS)
    add_test(NAME ${name}Replay COMMAND ${name} ${replay_options} ${ARG_CORPUS})
    set_tests_properties(${name}Replay PROPERTIES TIMEOUT 300)
    zolva_apply_test_environment_to(${name}Replay)
  endif()
endfunction()
