# Language packs: loadable modules tumbel<langid>.so beside the program, each exporting only
# tumbel_resource_pack(). They hold tables and their skin, and link nothing of the program:
# plain data crosses the module boundary (res/resource_pack.h).

# tumbel_language_pack(TARGET LANGID LANGUAGE SOURCES...): LANGID as four lower-case hex digits.
function(tumbel_language_pack target langid language)
  tumbel_generate_skin_source(skin LANGUAGE ${language} SYMBOL baseSkinPixels)
  add_library(${target} MODULE ${ARGN} ${skin})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "tumbel${langid}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Headers of the tables only; nothing to link, which --no-undefined keeps true.
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
                                               ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../res
                                               ${PROJECT_SOURCE_DIR}/ui/include)
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  # Installed, the packs are the suite's private libraries, where the player looks "beside" itself.
  install(TARGETS ${target} LIBRARY DESTINATION ${OSTREL_INSTALL_PKGLIBDIR})
endfunction()

tumbel_language_pack(tumbel-lang-de 0407 de ${CMAKE_CURRENT_LIST_DIR}/de/resources.cpp)
tumbel_language_pack(tumbel-lang-fr 040c fr ${CMAKE_CURRENT_LIST_DIR}/fr/resources.cpp)
