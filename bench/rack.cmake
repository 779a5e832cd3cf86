# Benchmarks of the rack player: the CPU cost of one panel tick (offscreen, in-process driver),
# and whole-process idle CPU and peak memory under a virtual X server against a bare window.

# The panel set up in-process with its scratch folder, shared by the benches that drive it.
add_library(bench-rack-panel STATIC ${CMAKE_CURRENT_LIST_DIR}/rack_panel_fixture.cpp)
target_include_directories(bench-rack-panel PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(bench-rack-panel PUBLIC tumbel-core ui platform Qt6::Widgets)

add_executable(bench-rack-tick ${CMAKE_CURRENT_LIST_DIR}/rack_tick.cpp)
target_include_directories(bench-rack-tick PRIVATE ${PROJECT_SOURCE_DIR}/tests/rack)
target_link_libraries(bench-rack-tick PRIVATE bench-rack-panel simdriver)
target_compile_definitions(bench-rack-tick PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

add_executable(bench-bare-window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bench-bare-window PRIVATE Qt6::Widgets)
add_executable(bench-rack-idle ${CMAKE_CURRENT_LIST_DIR}/rack_idle.cpp)
target_link_libraries(bench-rack-idle PRIVATE bench-daemon-process)
target_compile_definitions(bench-rack-idle PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-rack-idle bench-bare-window tumbel nubrexd)

# Loading a playlist of wave files with their lengths probed, in the panel and as the whole
# player, against gst-discoverer-1.0; and how the load grows with the list.
add_executable(bench-playlist-load ${CMAKE_CURRENT_LIST_DIR}/playlist_load.cpp)
target_link_libraries(bench-playlist-load PRIVATE bench-rack-panel bench-daemon-process tumbel-playlist-file)
add_dependencies(bench-playlist-load tumbel)

# The player's start with a remembered list of 10,000 entries against the start without one, to
# the first paint of the panel.
add_executable(bench-rack-start-list ${CMAKE_CURRENT_LIST_DIR}/rack_start_list.cpp)
add_dependencies(bench-rack-start-list tumbel bench-bare-window)
