# make install and make package: the programs, their manual pages, the README and the docs.
include(GNUInstallDirs)

set(ZORVAD_PROGRAMS zorvad zorvad-sim zorvad-cli)
install(TARGETS ${ZORVAD_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program ${ZORVAD_PROGRAMS})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
file(GLOB zorvad_docs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${zorvad_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Wireshark dissector for the client's --pcap files.
install(FILES ${CMAKE_SOURCE_DIR}/share/zorvad/zorvad.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvad)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZORVAD developers <zorvad@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for fuel-dispenser controllers (КУ ТРК) on a serial line")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZORVAD checks fuel-dispenser controllers of the VEGUR series and any controller of the\nUniversal protocol 1.72: a full-screen terminal program, a scriptable command-line\nclient and a controller simulator on a pty or a serial device.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The run-time libraries come from the binaries themselves where dpkg-shlibdeps can read them.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), libncursesw6 (>= 6), libtinfo6 (>= 6)")
endif()
include(CPack)
