# The card's ALSA device against the running driver: from an ostrelctl write to the changed sound,
# and the latency the plugin adds.
add_executable(bench-dsp-plugin ${CMAKE_CURRENT_LIST_DIR}/dsp_plugin.cpp)
target_link_libraries(bench-dsp-plugin PRIVATE bench-daemon-process drvctl-applet PkgConfig::ALSA)
target_compile_definitions(bench-dsp-plugin PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-dsp-plugin asound_module_pcm_nubrex nubrexd ostrelctl)
