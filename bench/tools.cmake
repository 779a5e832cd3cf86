# Benchmarks of the stand-alone tools: korrin's INF scan against grep, fendic's PCI probe.
add_executable(bench-korrin-scan ${CMAKE_CURRENT_LIST_DIR}/korrin_scan.cpp)
target_link_libraries(bench-korrin-scan PRIVATE korrin_scan)
add_dependencies(bench-korrin-scan korrin) # also times the whole program, `korrin -s`

add_executable(bench-fendic-probe ${CMAKE_CURRENT_LIST_DIR}/fendic_probe.cpp)
target_include_directories(bench-fendic-probe PRIVATE ${PROJECT_SOURCE_DIR}/tests/iovex)
target_link_libraries(bench-fendic-probe PRIVATE fendic_core)
