# Tests of the Equalizer, Speaker Configuration and SPDIF-In pages against the simulated driver
# in-process, and every page's switches worked by a screen reader; the pages' reaction to another
# program runs ostrelctl, and the sheet across a driver restart runs nubrexd.
ostrel_add_test(test-applet-device-pages GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eq_page_test.cpp ${CMAKE_CURRENT_LIST_DIR}/spkcfg_page_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/spdif_page_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/spkcfg_screenshots_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/screen_reader_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sheet_restart_test.cpp
  LIBS zelmora-core simdriver nlohmann_json::nlohmann_json)
target_include_directories(test-applet-device-pages PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(test-applet-device-pages ostrelctl nubrexd)
