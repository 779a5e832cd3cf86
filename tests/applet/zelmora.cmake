# Tests of the applet's entry, sheet and General page against the simulated driver in-process.
ostrel_add_test(test-applet-sheet GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sheet_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/general_page_test.cpp
  LIBS zelmora-core card-icon simdriver nlohmann_json::nlohmann_json)
target_include_directories(test-applet-sheet PRIVATE ${CMAKE_CURRENT_LIST_DIR})
