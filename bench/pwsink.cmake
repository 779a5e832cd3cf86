# ostrel-sink's CPU time against PipeWire's filter-chain equalizer, on a private PipeWire server
# (the tests' tests/support/sound_server.h).
add_executable(bench-pwsink ${CMAKE_CURRENT_LIST_DIR}/pwsink.cpp)
target_include_directories(bench-pwsink PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench-pwsink PRIVATE bench-daemon-process)
target_compile_definitions(bench-pwsink PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-pwsink ostrel-sink nubrexd ostrelctl)
