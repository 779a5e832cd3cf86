# The rack player's Play command to first clocked buffer, on real GStreamer with a fakesink.
add_executable(bench-rack-play-latency ${CMAKE_CURRENT_LIST_DIR}/rack_play_latency.cpp)
target_link_libraries(bench-rack-play-latency PRIVATE bench-rack-panel)

# Peak memory of the panel with a loaded playlist of 10,000 entries, against the empty panel.
add_executable(bench-rack-rss ${CMAKE_CURRENT_LIST_DIR}/rack_playlist_rss.cpp)
target_link_libraries(bench-rack-rss PRIVATE bench-rack-panel tumbel-playlist-file)
