# What `cmake --install` puts where, under the prefix (GNUInstallDirs):
#   <bindir>                    the programs
#   <libdir>/ostrel             the control-panel applet zelmora.cpl and the rack player's language
#                               packs (loadable modules: architecture-dependent, private to the suite)
#   <datadir>/ostrel/skins      the rack player's extra skins
#   <datadir>/ostrel/sounds     the Speaker Test sound zelmora.wav
#   <datadir>/ostrel/machines   machine descriptions for nubrexd
#   <datadir>/ostrel/discs      sample CD discs for `ostrelctl cd insert`
# The programs find these folders from their own location (platform/install_layout.h), so the
# folder names here and there must agree. Files drawn or synthesised at build time are installed
# where they are made (rack/lang/lang.cmake, rack/res/art/skin.cmake, applet/wave.cmake). Included
# last, so that every target is known.

install(TARGETS nubrexd ostrelctl ostrel-reg cplhost tumbel fendic korrin
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tray companion joins when its folder is part of the build.
if(TARGET brantel)
  install(TARGETS brantel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS zelmora LIBRARY DESTINATION ${OSTREL_INSTALL_PKGLIBDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/machines/ DESTINATION ${OSTREL_INSTALL_PKGDATADIR}/machines
  FILES_MATCHING PATTERN "*.json")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/discs/ DESTINATION ${OSTREL_INSTALL_PKGDATADIR}/discs
  FILES_MATCHING PATTERN "*.json")
