# `cpack -G DEB` in the build folder: one Debian package with everything cmake/install.cmake (and
# the other install rules) put under /usr. Its dependencies are read from the installed programs
# and libraries by dpkg-shlibdeps (package dpkg-dev), so they follow what the build really links.
set(CPACK_PACKAGE_NAME ostrel-audio)
set(CPACK_PACKAGE_VENDOR "Ostrel Labs, Inc.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "user-side software of the Ostrel AC'97 sound card")
# Lines of the long description as dpkg shows them (kept under 80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A control-panel applet that configures the driver's effects, equalizer,"
  "speakers and S/PDIF input (zelmora.cpl, opened by cplhost), a skinned rack"
  "media player (tumbel), a tool that identifies the machine's audio controller"
  "(fendic), a tool that removes the driver's installation files (korrin), the"
  "command-line tools ostrelctl and ostrel-reg, the card's effects as an ALSA"
  "device and as a PipeWire output (ostrel-sink), and nubrexd, a simulated"
  "driver that publishes the card's devices so that every program works"
  "without the card.")
set(CPACK_PACKAGE_CONTACT "Ostrel Labs packaging <packaging@ostrel.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${OSTREL_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Media files play through GStreamer's playbin, a plugin that no program links (dpkg-shlibdeps
# cannot see it); -good brings the WAV, FLAC, MP3 and Matroska readers. Added to what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-good")

include(CPack)
