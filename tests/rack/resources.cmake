# The rack player's resources: language ids, the choice of pack, the module loading and the
# packs themselves.

# Small packs for the loading cases, built three ways: a good pack, one of another layout
# version and a library without the entry point. The tests copy them under the names a case
# needs; the good one is also built into a folder on the test's library search path.
function(tumbel_test_pack target folder)
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/test_pack.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${folder}
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/rack/res ${PROJECT_SOURCE_DIR}/ui/include)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  target_compile_definitions(${target} PRIVATE ${ARGN})
endfunction()
set(test_packs ${CMAKE_CURRENT_BINARY_DIR}/packs)
set(system_packs ${CMAKE_CURRENT_BINARY_DIR}/system-packs)
tumbel_test_pack(tumbel-test-pack ${test_packs})
# Version 1: the layout before the skin became plain pixels.
tumbel_test_pack(tumbel-test-pack-other-version ${test_packs} TEST_PACK_VERSION=1)
tumbel_test_pack(tumbel-test-pack-no-entry ${test_packs} TEST_PACK_NO_ENTRY)
tumbel_test_pack(tumbel-test-pack-system ${system_packs} TEST_PACK_TIP="Play from the search path")

ostrel_add_test(test-rack-language-id SOURCES language_id_test.cpp
  ../../rack/language_id.cpp)
target_include_directories(test-rack-language-id PRIVATE ${PROJECT_SOURCE_DIR}/rack)

ostrel_add_test(test-rack-resources GUI
  SOURCES resource_module_test.cpp resource_library_test.cpp language_pack_test.cpp
  LIBS tumbel-resources)
target_compile_definitions(test-rack-resources PRIVATE
  TEST_PACK="$<TARGET_FILE:tumbel-test-pack>"
  TEST_PACK_OTHER_VERSION="$<TARGET_FILE:tumbel-test-pack-other-version>"
  TEST_PACK_NO_ENTRY="$<TARGET_FILE:tumbel-test-pack-no-entry>"
  SYSTEM_PACK_NAME="$<TARGET_FILE_NAME:tumbel-test-pack-system>"
  GERMAN_PACK="$<TARGET_FILE:tumbel-lang-de>"
  FRENCH_PACK="$<TARGET_FILE:tumbel-lang-fr>")
# The folder stands for the system's library search in the cases that need it.
set_target_properties(test-rack-resources PROPERTIES BUILD_RPATH ${system_packs})
add_dependencies(test-rack-resources tumbel-test-pack tumbel-test-pack-other-version
  tumbel-test-pack-no-entry tumbel-test-pack-system tumbel-lang-de tumbel-lang-fr)
