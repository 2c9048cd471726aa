# Installation and the Debian package: the program, its report templates, the desktop entry with its
# icon and AppStream data, the manual page and the SQL Server guide.
include(GNUInstallDirs)

# Installing and packaging need the program and its manual page, not every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZV_APP_ID "mx.zevi.zeviroveraze")
set(ZV_HOMEPAGE "https://zevi.example/zeviroveraze" CACHE STRING "Home page named in the AppStream data")
set(ZV_SCREENSHOT_URL "${ZV_HOMEPAGE}/screenshots/main.png" CACHE STRING "Screenshot named in the AppStream data")

# The program finds the templates it ships relative to itself, so the package works under any prefix.
file(RELATIVE_PATH zv_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/WorkFolder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             ZV_DATA_FROM_BIN="${zv_data_from_bin}")

install(TARGETS zeviroveraze RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The modules the program opens late (the charts) go to a folder of its own, found through the program's
# RUNPATH relative to itself: the package works under any prefix, and no other program sees them.
set(zv_module_dir ${CMAKE_INSTALL_LIBDIR}/zeviroveraze)
file(RELATIVE_PATH zv_modules_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/zeviroveraze)
set_target_properties(zeviroveraze PROPERTIES INSTALL_RPATH "$ORIGIN/${zv_modules_from_bin}")
install(TARGETS zeviroveraze-charts LIBRARY DESTINATION ${zv_module_dir})

# Whatever templates the tree holds; a template added later comes along without an edit here.
file(GLOB zv_templates CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/FReports/*.fr3)
list(APPEND zv_templates ${CMAKE_SOURCE_DIR}/FReports/earlier-versions.sha256)
install(FILES ${zv_templates} DESTINATION ${CMAKE_INSTALL_DATADIR}/zeviroveraze/FReports)

install(FILES ${CMAKE_SOURCE_DIR}/resources/favicon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ZV_APP_ID}.svg)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${ZV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${CMAKE_SOURCE_DIR}/dist/${ZV_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/dist/${ZV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/dist/${ZV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages are installed compressed, as Debian's man-db expects them.
configure_file(${CMAKE_SOURCE_DIR}/dist/zeviroveraze.1 ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1.gz
                   COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1 > ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1 VERBATIM)
add_custom_target(zv_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/dist/zeviroveraze.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/docs/sql-server.md ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zeviroveraze)

set(CPACK_PACKAGE_NAME "zeviroveraze")
set(CPACK_PACKAGE_VENDOR "ZEVI")
set(CPACK_PACKAGE_CONTACT "ZEVI <soporte@zevi.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "administration of the users, profiles and audit log of the suite")
set(CPACK_PACKAGE_DESCRIPTION "ZEVIroveraze administers the users of a suite of business modules that \
share one Microsoft SQL Server database: users, permission profiles, the password and lock-out policy, \
employee-portal assignments, the audit log and printed reports. It connects over ODBC (FreeTDS or \
Microsoft's ODBC Driver 18) and carries an embedded demonstration database.")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded when an export to Excel is first made and when the first ODBC connection is opened, so
# dpkg-shlibdeps cannot find them in the binary.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxlsxwriter4, libodbc2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tdsodbc, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "krb5-user")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZV_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)
include(CPack)
