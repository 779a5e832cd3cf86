# The wave recorder: CPU per second of recorded sound, memory over an hour (simulated, and through
# ALSA capture from the null device), save speed against cp.
add_executable(bench-recorder ${CMAKE_CURRENT_LIST_DIR}/recorder_bench.cpp)
target_link_libraries(bench-recorder PRIVATE platform)
