# The Debian package, vellorin_<version>_<arch>.deb, made by CPack's DEB generator from the
# same install rules `make install` follows, so that the package never lists its files a
# second time. `make deb` builds it and runs lintian on it.
include(GNUInstallDirs)

set(VELLORIN_MAINTAINER "Vellorin maintainers <maintainers@vellorin.invalid>"
    CACHE STRING "The Maintainer of the Debian package")
set(docs ${CMAKE_INSTALL_DATADIR}/doc/vellorin)

# Debian wants a copyright file and, for a package that is its own upstream, a changelog.
string(TIMESTAMP changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog
               @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog >
          ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_target(vellorin_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${docs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELLORIN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "turn an Excel worksheet into source code that rebuilds it")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from the libraries the programs link, by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen when a workbook needs it: libgcrypt decrypts an encrypted .xls. Every
# other workbook opens without it, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgcrypt20")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vellorin reads an Excel workbook (an .xlsx, .xlsm, .xltx, .xltm, .xlsb or
binary .xls file, or one saved as XML Spreadsheet 2003), lists its worksheets,
and for the one picked writes generated source that rebuilds it through the
spreadsheet-writer class xlWorkbook: column widths, styles, values, formulas,
merges, cell styles and conditional formats.
.
The package holds the desktop program, vellorin, and the command-line
converter, vellorin-convert, with their manual pages, bash completion, the
launcher entry, the icon and the MIME type of Excel 2003 XML spreadsheets.")
include(CPack)
