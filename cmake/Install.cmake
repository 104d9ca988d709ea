# make install and make package: the programs, their manual pages, the README and the docs.
include(GNUInstallDirs)

set(ZORVAD_PROGRAMS zorvad zorvad-sim zorvad-cli)
install(TARGETS ${ZORVAD_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Manual pages and the changelog go compressed, as Debian's policy wants them; -n keeps the
# archive free of the build's time, so the same sources give the same package.
find_program(GZIP gzip REQUIRED)
function(zorvad_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${GZIP} -9nc ${source} > ${target}
    DEPENDS ${source} VERBATIM)
endfunction()
set(zorvad_compressed)
foreach(program ${ZORVAD_PROGRAMS})
  zorvad_gzip(${CMAKE_SOURCE_DIR}/docs/man/${program}.1 ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  list(APPEND zorvad_compressed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
zorvad_gzip(${CMAKE_SOURCE_DIR}/docs/debian/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
list(APPEND zorvad_compressed ${CMAKE_BINARY_DIR}/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
add_custom_target(compressed_docs ALL DEPENDS ${zorvad_compressed})
# The user's documents; the benchmark and development notes are the developers' and stay in the sources.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/guide.ru.md ${CMAKE_SOURCE_DIR}/docs/reference.md
              ${CMAKE_SOURCE_DIR}/docs/simulator.md ${CMAKE_SOURCE_DIR}/docs/fleet.md
              ${CMAKE_SOURCE_DIR}/docs/check.md ${CMAKE_SOURCE_DIR}/docs/check-report.png
              ${CMAKE_SOURCE_DIR}/docs/capture.ru.md
              ${CMAKE_SOURCE_DIR}/docs/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The Wireshark dissector for the client's --pcap files.
install(FILES ${CMAKE_SOURCE_DIR}/share/zorvad/zorvad.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvad)
# The MQTT gateway as a service: one unit instance per line, its own user in the dialout group.
install(FILES ${CMAKE_SOURCE_DIR}/docs/systemd/zorvad-gateway@.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/docs/systemd/zorvad.sysusers DESTINATION lib/sysusers.d RENAME zorvad.conf)
install(FILES ${CMAKE_SOURCE_DIR}/docs/systemd/gateway-example.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# A station's Mosquitto bridged to the office's broker.
install(FILES ${CMAKE_SOURCE_DIR}/docs/mosquitto/zorvad-bridge.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZORVAD developers <zorvad-dev@zorvad.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for fuel-dispenser controllers (КУ ТРК) on a serial line")
# Lines of the long description stay within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZORVAD checks fuel-dispenser controllers of the ВЕГУР series and any\ncontroller of the Universal protocol 1.72: a full-screen terminal program,\na scriptable command-line client and a controller simulator on a pty or a\nserial device.")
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
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/docs/debian/postinst;${CMAKE_SOURCE_DIR}/docs/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
