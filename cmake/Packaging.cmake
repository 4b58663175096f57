# The Debian package, built by CPack from the install rules (scripts/package.sh). The runtime
# Depends come from dpkg-shlibdeps over the installed programs, plus the window's font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbra)
set(CPACK_PACKAGE_VENDOR "NIMBRA ground station")
set(CPACK_PACKAGE_CONTACT "NIMBRA ground station <ground-station@nimbra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "NIMBRA CubeSat telemetry decoder")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads KISS, gr-satellites text and SatNOGS CSV captures of the NIMBRA CubeSat,\n\
shows and charts its beacon and whole-orbit-data values, assembles its pictures\n\
and writes CSV and TLM reports. nimbra-decoder is the window, nimbra-cli the\n\
command-line decoder for headless stations and scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NIMBRA_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
