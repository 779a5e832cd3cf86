# Benchmark of the driver transport: a property request through platform::Devices against a bare
# Unix-socket round trip.
add_executable(bench-property-roundtrip ${CMAKE_CURRENT_LIST_DIR}/property_roundtrip.cpp)
target_link_libraries(bench-property-roundtrip PRIVATE simdriver platform)
target_compile_definitions(bench-property-roundtrip PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
