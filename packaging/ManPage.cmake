# A manual page from its source: the version filled in, compressed as Debian installs them.
#   vellorin_man_page(TARGET name SOURCE page.1.in)
# makes ${CMAKE_CURRENT_BINARY_DIR}/page.1 (read by the tests) and installs page.1.gz.
include(GNUInstallDirs)
function(vellorin_man_page)
  cmake_parse_arguments(PAGE "" "TARGET;SOURCE" "" ${ARGN})
  get_filename_component(name ${PAGE_SOURCE} NAME_WLE)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${PAGE_SOURCE} ${page} @ONLY)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND gzip -9 -n -c ${page} > ${page}.gz
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}")
  add_custom_target(${PAGE_TARGET} ALL DEPENDS ${page}.gz)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
