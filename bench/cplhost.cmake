# bench-cplhost-start: the control panel's cold start, up to the first complete paint of the sheet,
# and peak memory, against a bare Qt dialog timed the same way.
add_executable(bench-bare-dialog ${CMAKE_CURRENT_LIST_DIR}/bare_dialog.cpp
  ${PROJECT_SOURCE_DIR}/cplhost/src/host_application.cpp)
target_include_directories(bench-bare-dialog PRIVATE ${PROJECT_SOURCE_DIR}/cplhost/src)
target_link_libraries(bench-bare-dialog PRIVATE Qt6::Widgets)
add_executable(bench-cplhost-start ${CMAKE_CURRENT_LIST_DIR}/cplhost_start.cpp)
target_compile_definitions(bench-cplhost-start PRIVATE OSTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench-cplhost-start bench-bare-dialog cplhost zelmora nubrexd)
