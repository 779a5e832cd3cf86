# The test-sound player: through an ALSA "file" PCM and through a device the test holds.
# Labelled "threads": the completion path runs on the wave output's thread.
ostrel_add_test(test-wave-player
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/wave_player_alsa_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wave_player_held_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/held_wave_out.cpp
  LIBS applet_wave
  LABELS threads)
target_compile_definitions(test-wave-player PRIVATE OSTREL_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
add_dependencies(test-wave-player zelmora_wav)

# The Speaker Test page through its widgets against the simulated driver, and heard through the
# card's ALSA device loaded from the build tree.
ostrel_add_test(test-speaker-test-page GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/speaker_test_page_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/speaker_test_card_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/held_wave_out.cpp
  LIBS zelmora-core simdriver PkgConfig::ALSA
  LABELS threads)
target_compile_definitions(test-speaker-test-page PRIVATE OSTREL_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
  OSTREL_ALSA_SNIPPET="${PROJECT_BINARY_DIR}/share/alsa/alsa.conf.d/50-ostrel.conf")
add_dependencies(test-speaker-test-page zelmora_wav asound_module_pcm_nubrex)

# The Speaker Test page through ALSA's PulseAudio and PipeWire devices, against a PipeWire server
# (with WirePlumber and its PulseAudio service) that the test starts on a private bus and folder.
ostrel_add_test(test-speaker-test-sound-server GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/speaker_test_sound_server_test.cpp
  LIBS zelmora-core simdriver)
target_compile_definitions(test-speaker-test-sound-server PRIVATE OSTREL_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
add_dependencies(test-speaker-test-sound-server zelmora_wav)
