# The Sound Effect page and its Properties Editor, driven through their widgets against the
# simulated driver running in-process.
ostrel_add_test(test-applet-sfx GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sfx_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_dialog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor_mapping_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sfx_screenshot_test.cpp
  LIBS zelmora-core simdriver Qt6::Test)
