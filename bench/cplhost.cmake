# bench-cplhost-start: the control panel's cold start and peak memory against a bare Qt dialog.
add_executable(bench-bare-dialog ${CMAKE_CURRENT_LIST_DIR}/bare_dialog.cpp)
target_link_libraries(bench-bare-dialog PRIVATE Qt6::Widgets)
add_executable(bench-cplhost-start ${CMAKE_CURRENT_LIST_DIR}/cplhost_start.cpp)
target_compile_definitions(bench-cplhost-start PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-cplhost-start bench-bare-dialog cplhost zelmora nubrexd)
