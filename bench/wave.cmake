# The test-sound player's cost per second of streamed sound.
add_executable(bench-wave-fill ${CMAKE_CURRENT_LIST_DIR}/wave_fill.cpp)
target_link_libraries(bench-wave-fill PRIVATE applet_wave)
target_compile_definitions(bench-wave-fill PRIVATE OSTREL_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
add_dependencies(bench-wave-fill zelmora_wav)
