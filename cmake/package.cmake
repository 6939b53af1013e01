# The manual pages and the Debian package. Manual pages are installed
# compressed, as Debian keeps them; `cpack -G DEB` in a build folder makes
# quilvo_VERSION_ARCH.deb from what `cmake --install` puts under /usr.
find_program(QUILVO_GZIP gzip REQUIRED)
set(MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(MAN_PAGES "")
foreach(page quilvo.1 quilvo-script.1)
  add_custom_command(
    OUTPUT ${MAN_DIR}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MAN_DIR}
    COMMAND ${QUILVO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/${page} > ${MAN_DIR}/${page}.gz
    DEPENDS docs/${page})
  list(APPEND MAN_PAGES ${MAN_DIR}/${page}.gz)
endforeach()
install(FILES ${MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own documents: the copyright and a changelog of this version.
set(DOC_DIR ${CMAKE_BINARY_DIR}/doc)
configure_file(packaging/changelog ${DOC_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${DOC_DIR}/changelog.gz
  COMMAND ${QUILVO_GZIP} -9nc ${DOC_DIR}/changelog > ${DOC_DIR}/changelog.gz
  DEPENDS ${DOC_DIR}/changelog)
install(FILES packaging/copyright ${DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quilvo)
add_custom_target(documents ALL DEPENDS ${MAN_PAGES} ${DOC_DIR}/changelog.gz)

# Every target whose files `cmake --install` copies (scripts/run builds this).
add_custom_target(installable)
add_dependencies(installable quilvo quilvo-script documents)
if(TARGET desktop-icons)
  add_dependencies(installable desktop-icons)
endif()

set(CPACK_PACKAGE_NAME quilvo)
set(CPACK_PACKAGE_VENDOR "the Quilvo developers")
set(CPACK_PACKAGE_CONTACT "Quilvo developers <dev@quilvo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture viewer built around a file browser")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line; cpack indents these lines beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quilvo shows the pictures of a folder as you browse it: the folder's
entries in three columns beside a view pane that shows the selected file
at once. BMP, PCX, GIF, JPEG, PNG and WebP pictures build up as they
decode, larger ones fitted to the pane and photographs upright, and
program and icon files show every icon they hold. The list sorts five
ways, changes drive and folder, deletes and renames.

Quilvo is a Windows 3.1 program by design, run on its own Win16
personality in an SDL2 window. The package also holds quilvo-script,
which runs Quilvo on a headless screen from a script.")
# The libraries come from dpkg-shlibdeps; the fonts are found at run time.
# Liberation 1 beside 2: the font mapper takes its faces, hinted for black
# and white, where both are installed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation2, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
