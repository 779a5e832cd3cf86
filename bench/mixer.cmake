# Benchmark of the mixer service against nubrexd in its own process: one control read through a
# mixer handle, and the time from a control change to its notification in a third process.
add_executable(bench-mixer ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp)
target_link_libraries(bench-mixer PRIVATE bench-daemon-process platform)
target_compile_definitions(bench-mixer PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-mixer nubrexd)
