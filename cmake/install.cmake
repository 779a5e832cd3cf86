# What `cmake --install` puts where, under the prefix (GNUInstallDirs):
#   <bindir>                    the programs
#   <libdir>/ostrel             the control-panel applet zelmora.cpl and the rack player's language
#                               packs (loadable modules: architecture-dependent, private to the suite)
#   <datadir>/ostrel/skins      the rack player's extra skins
#   <datadir>/ostrel/sounds     the Speaker Test sound zelmora.wav
#   <datadir>/ostrel/machines   machine descriptions for nubrexd
#   <datadir>/ostrel/discs      sample CD discs for `ostrelctl cd insert`
#   alsa-lib's plugin folder    the ALSA plugin libasound_module_pcm_nubrex.so (below)
#   <datadir>/alsa/alsa.conf.d  50-ostrel.conf, the ALSA device "ostrel", linked from alsa-lib's
#                               configuration folder
#   lib/systemd/user            the user units: nubrexd.service (below) and ostrel-sink.service,
#                               the PipeWire sink (pwsink/CMakeLists.txt); never multiarch
#   /etc/xdg/autostart          the tray companion's autostart entry (below)
# The programs find these folders from their own location (platform/install_layout.h), so the
# folder names here and there must agree. Files drawn or synthesised at build time are installed
# where they are made (rack/lang/lang.cmake, rack/res/art/skin.cmake, applet/wave.cmake). Included
# last, so that every target is known.

install(TARGETS nubrexd ostrelctl ostrel-reg cplhost tumbel fendic korrin ostrel-sink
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

# The card's ALSA device. The plugin goes where alsa-lib looks for plugins: its libdir/alsa-lib
# (/usr/lib/x86_64-linux-gnu/alsa-lib on Debian), taken relative to /usr so that it lands under
# the prefix. The snippet defining "ostrel" goes into share/alsa/alsa.conf.d, as the distribution's
# own plugins do, with a link from the folder alsa-lib reads (/etc/alsa/conf.d for the prefix
# /usr, else <prefix>/etc/alsa/conf.d). It names the library by its installed path, so an install
# under another prefix works once its snippet is linked into /etc/alsa/conf.d too.
pkg_get_variable(alsa_libdir alsa libdir)
if(alsa_libdir MATCHES "^/usr/(.+)$")
  set(alsa_plugindir ${CMAKE_MATCH_1}/alsa-lib)
else()
  set(alsa_plugindir ${CMAKE_INSTALL_LIBDIR}/alsa-lib)
endif()
set(OSTREL_INSTALL_ALSA_PLUGINDIR ${alsa_plugindir} CACHE STRING "alsa-lib's plugin folder, relative to the prefix")
install(TARGETS asound_module_pcm_nubrex LIBRARY DESTINATION ${OSTREL_INSTALL_ALSA_PLUGINDIR})
set(alsa_confdir ${CMAKE_INSTALL_DATADIR}/alsa/alsa.conf.d)
set(installed_snippet ${PROJECT_BINARY_DIR}/alsa/install/50-ostrel.conf)
install(CODE "
  set(OSTREL_NUBREX_LIBRARY
    \"\${CMAKE_INSTALL_PREFIX}/${OSTREL_INSTALL_ALSA_PLUGINDIR}/libasound_module_pcm_nubrex.so\")
  configure_file(\"${OSTREL_NUBREX_SNIPPET_IN}\" \"${installed_snippet}\" @ONLY)
  file(INSTALL \"${installed_snippet}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${alsa_confdir}\")
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    set(alsa_read_dir /etc/alsa/conf.d)
  else()
    set(alsa_read_dir \"\${CMAKE_INSTALL_PREFIX}/etc/alsa/conf.d\")
  endif()
  message(STATUS \"Installing: \$ENV{DESTDIR}\${alsa_read_dir}/50-ostrel.conf\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${alsa_read_dir}\")
  file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${alsa_confdir}/50-ostrel.conf\"
    \"\$ENV{DESTDIR}\${alsa_read_dir}/50-ostrel.conf\" SYMBOLIC)")

# Services that start themselves. The driver runs as a systemd user unit (enabled with
# `systemctl --user enable --now nubrexd`), named by its installed path, so the unit is made again
# at install time like the control panel's launcher; the tray companion starts with the desktop
# session from the XDG autostart folder (/etc/xdg/autostart for the prefix /usr, else
# <prefix>/etc/xdg/autostart).
set(nubrexd_unit_in ${PROJECT_SOURCE_DIR}/desktop/services/nubrexd.service.in)
set(installed_nubrexd_unit ${PROJECT_BINARY_DIR}/desktop/install/nubrexd.service)
install(CODE "
  set(OSTREL_NUBREXD_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/nubrexd\")
  configure_file(\"${nubrexd_unit_in}\" \"${installed_nubrexd_unit}\" @ONLY)
  file(INSTALL \"${installed_nubrexd_unit}\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")")
if(TARGET brantel)
  install(CODE "
    if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
      set(autostart_dir /etc/xdg/autostart)
    else()
      set(autostart_dir \"\${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart\")
    endif()
    file(INSTALL \"${PROJECT_SOURCE_DIR}/desktop/services/org.ostrel.Brantel.desktop\"
      DESTINATION \"\${autostart_dir}\")")
endif()
