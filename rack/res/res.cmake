# The rack player's worded resources: the program's own English pack and the loading of a
# language pack in its place. A static library the program and the tests link.

# The skins are drawn at build time (art/skin.cmake); each pack embeds its own, with the worded
# labels in its language.
if(NOT COMMAND tumbel_generate_skin_source)
  include(${CMAKE_CURRENT_LIST_DIR}/art/skin.cmake)
endif()

tumbel_generate_skin_source(tumbel_program_skin LANGUAGE en SYMBOL baseSkinPixels)
add_library(tumbel-resources STATIC
  ${CMAKE_CURRENT_LIST_DIR}/strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attribute_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_pack.cpp
  ${tumbel_program_skin}
  ${CMAKE_CURRENT_LIST_DIR}/../language_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resource_module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resource_library.cpp
)
target_include_directories(tumbel-resources PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tumbel-resources PUBLIC ui platform Qt6::Widgets ${CMAKE_DL_LIBS})

# Icon 128: the program's window icon, drawn by the same generator as the skin.
tumbel_generate_icon(tumbel_icon_source SIZE 64 SYMBOL programIconPixels)
target_sources(tumbel-resources PRIVATE ${tumbel_icon_source})
