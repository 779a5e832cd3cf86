# The effects engine's CPU cost against GStreamer's nearest stock effects, and its latency.
add_executable(bench-dsp ${CMAKE_CURRENT_LIST_DIR}/dsp_cpu.cpp)
target_link_libraries(bench-dsp PRIVATE dsp PkgConfig::GSTREAMER)
