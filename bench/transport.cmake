# Benchmark of the driver transport: a property request through platform::Devices to nubrexd in its
# own process against a bare Unix-socket round trip to another process; the same pair in-process.
add_executable(bench-property-roundtrip ${CMAKE_CURRENT_LIST_DIR}/property_roundtrip.cpp)
target_link_libraries(bench-property-roundtrip PRIVATE bench-daemon-process simdriver platform)
target_compile_definitions(bench-property-roundtrip PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-property-roundtrip nubrexd)
