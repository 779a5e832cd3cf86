# Benchmark of the Properties Editor's live slider: a whole-range thumb drag written to nubrexd in
# its own process, in rounds alternating with bare write-and-read pairs of the same kind.
add_executable(bench-editor-slider ${CMAKE_CURRENT_LIST_DIR}/editor_slider.cpp)
target_link_libraries(bench-editor-slider PRIVATE bench-daemon-process zelmora-core platform Qt6::Widgets
  nlohmann_json::nlohmann_json)
target_compile_definitions(bench-editor-slider PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-editor-slider nubrexd)
