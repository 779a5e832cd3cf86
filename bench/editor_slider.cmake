# Benchmark of the Properties Editor's live slider: a whole-range thumb drag written to the
# simulated driver, against bare property writes of the same kind.
add_executable(bench-editor-slider ${CMAKE_CURRENT_LIST_DIR}/editor_slider.cpp)
target_link_libraries(bench-editor-slider PRIVATE zelmora-core simdriver platform Qt6::Widgets)
target_compile_definitions(bench-editor-slider PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
