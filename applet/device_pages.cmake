# What the Equalizer, Speaker Configuration and SPDIF-In pages need beyond their own file pairs:
# multi-line button captions, the clock of the S/PDIF settle wait, and the jack pictures (bitmaps
# 130, 132, 133, 134) drawn at build time by mkjackart: PNG files in the library folder, and a
# source embedding them.
add_executable(mkjackart ${CMAKE_CURRENT_LIST_DIR}/res/art/mkjackart.cpp)
target_link_libraries(mkjackart PRIVATE Qt6::Gui)

set(OSTREL_JACK_ART_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/jack_art.cpp)
set(OSTREL_JACK_ART_PNGS
  ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/bitmap130-jacks.png
  ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/bitmap132-jack-green.png
  ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/bitmap133-jack-blue.png
  ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/bitmap134-jack-pink.png)
add_custom_command(OUTPUT ${OSTREL_JACK_ART_SOURCE} ${OSTREL_JACK_ART_PNGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:mkjackart> ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${OSTREL_JACK_ART_SOURCE}
  DEPENDS mkjackart
  COMMENT "Drawing the jack pictures")

target_sources(zelmora-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/button_caption.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settle_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/bitmaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/device_pages_strings.cpp
  ${OSTREL_JACK_ART_SOURCE})
