# The Speaker Test page's sound: the test-sound player (Qt-free) and the test sound itself,
# synthesised at build time and put beside zelmora.cpl in the library folder.
add_library(applet_wave STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wave_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_sound.cpp
)
target_include_directories(applet_wave PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(applet_wave PUBLIC platform PRIVATE ${CMAKE_DL_LIBS})

add_executable(mkwav ${CMAKE_CURRENT_LIST_DIR}/res/tools/mkwav.cpp)
target_link_libraries(mkwav PRIVATE platform)
set(OSTREL_TEST_SOUND ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/zelmora.wav)
add_custom_command(OUTPUT ${OSTREL_TEST_SOUND}
  COMMAND mkwav ${OSTREL_TEST_SOUND}
  DEPENDS mkwav
  COMMENT "Synthesising the test sound zelmora.wav")
add_custom_target(zelmora_wav ALL DEPENDS ${OSTREL_TEST_SOUND})
# Installed, the sound is data, found after the applet's own folder (test_sound.h).
install(FILES ${OSTREL_TEST_SOUND} DESTINATION ${OSTREL_INSTALL_PKGDATADIR}/sounds)
