# The Sound Effect page's Properties Editor: its dialog, its property list, the table of the
# twelve listener properties, and their resources.
target_sources(zelmora-core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/listener_property_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop_list_ctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prop_edit_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/prop_edit_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/res/sound_effect_strings.cpp)
