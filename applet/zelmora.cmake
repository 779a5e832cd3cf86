# zelmora.cpl: the applet as a library (linked by the tests) and the loadable module whose only
# export is CPlApplet.
add_library(zelmora-core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/applet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tonvane_prop_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_effect_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/equalizer_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker_config_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker_test_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spdif_in_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/general_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/sound_effect_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/equalizer_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/speaker_config_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/speaker_test_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/spdif_in_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/general_template.cpp
)
target_include_directories(zelmora-core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The applet's icon, drawn and encoded at build time (res/applet_icon.h).
add_executable(mkappleticon ${CMAKE_CURRENT_LIST_DIR}/res/art/mkappleticon.cpp)
target_link_libraries(mkappleticon PRIVATE card-icon platform Qt6::Gui)
set(OSTREL_APPLET_ICON_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/applet_icon.cpp)
add_custom_command(OUTPUT ${OSTREL_APPLET_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:mkappleticon> ${OSTREL_APPLET_ICON_SOURCE}
  DEPENDS mkappleticon
  COMMENT "Drawing the applet's icon")
target_sources(zelmora-core PRIVATE ${OSTREL_APPLET_ICON_SOURCE})
set_target_properties(zelmora-core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(zelmora-core PUBLIC drvctl-applet ui cpl-protocol platform applet_wave Qt6::Widgets)

add_library(zelmora MODULE ${CMAKE_CURRENT_LIST_DIR}/entry.cpp)
set_target_properties(zelmora PROPERTIES PREFIX "" OUTPUT_NAME "zelmora" SUFFIX ".cpl"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The static libraries inside were built with default visibility; keep their symbols out of the
# export table so that CPlApplet is the only entry.
target_link_options(zelmora PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
target_link_libraries(zelmora PRIVATE zelmora-core)
