# Benchmark of the driver transport: a property request through platform::Devices to nubrexd in its
# own process against a bare Unix-socket round trip to another process; the same pair in-process.
add_executable(bench-property-roundtrip ${CMAKE_CURRENT_LIST_DIR}/property_roundtrip.cpp)
target_link_libraries(bench-property-roundtrip PRIVATE bench-daemon-process simdriver platform)
target_compile_definitions(bench-property-roundtrip PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-property-roundtrip nubrexd)

# nubrexd under 256 clients at once against a one-thread echo process under the same load.
add_executable(bench-driver-clients ${CMAKE_CURRENT_LIST_DIR}/driver_clients.cpp)
target_link_libraries(bench-driver-clients PRIVATE bench-daemon-process simdriver platform)
target_compile_definitions(bench-driver-clients PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-driver-clients nubrexd)
