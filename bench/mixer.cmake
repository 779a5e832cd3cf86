# Benchmark of the mixer service: one control read through a mixer handle, and control-change
# notifications delivered to four watchers.
add_executable(bench-mixer ${CMAKE_CURRENT_LIST_DIR}/mixer_bench.cpp)
target_link_libraries(bench-mixer PRIVATE simdriver platform)
target_compile_definitions(bench-mixer PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
