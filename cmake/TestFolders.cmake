# The tests' own folders (zolva_add_test_folder_fixtures): with TESTS, removes ROOT and makes the
# home and temporary folders of every test of the list afresh; without, removes ROOT.
#   cmake -DROOT=<folder> [-DTESTS=<list>] -P TestFolders.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${ROOT})
foreach(test IN LISTS TESTS)
  file(MAKE_DIRECTORY ${ROOT}/${test}/home ${ROOT}/${test}/tmp)
endforeach()
