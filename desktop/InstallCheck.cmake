# Installs the build into a fresh prefix and checks what a file manager relies on: the
# files are in place, the launcher entry is valid and claims the workbook types, and an
# Excel 2003 XML workbook named .xml is told from other XML by its content.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(file
    bin/vellorin bin/vellorin-convert
    share/applications/vellorin.desktop share/mime/packages/vellorin.xml
    share/icons/hicolor/scalable/apps/vellorin.svg
    share/icons/hicolor/16x16/apps/vellorin.png share/icons/hicolor/48x48/apps/vellorin.png
    share/icons/hicolor/256x256/apps/vellorin.png
    share/man/man1/vellorin.1.gz share/man/man1/vellorin-convert.1.gz
    share/bash-completion/completions/vellorin-convert
    share/metainfo/org.vellorin.vellorin.metainfo.xml)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/vellorin.desktop
                RESULT_VARIABLE valid OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT valid EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic
                          ${PREFIX}/share/metainfo/org.vellorin.vellorin.metainfo.xml
                  RESULT_VARIABLE valid OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT valid EQUAL 0 OR out MATCHES "(^|\n)[EWIP]: ")
    message(FATAL_ERROR "appstreamcli validate: ${out}")
  endif()
else()
  message(STATUS "appstreamcli missing: the AppStream description is not checked")
endif()
set(spreadsheetml application/x-vellorin-spreadsheetml)
file(READ ${PREFIX}/share/applications/vellorin.desktop entry)
foreach(type ${spreadsheetml} application/vnd.ms-excel
             application/vnd.openxmlformats-officedocument.spreadsheetml.sheet)
  if(NOT entry MATCHES "\nMimeType=([^\n]*;)?${type};")
    message(FATAL_ERROR "the launcher does not offer to open ${type}")
  endif()
endforeach()

# What the desktop makes of files by name and content, with the prefix's MIME database
# searched first, as it is once installed.
if(NOT UPDATE_MIME OR NOT GIO)
  message(STATUS "update-mime-database or gio missing: the MIME match is not checked")
  return()
endif()
execute_process(COMMAND ${UPDATE_MIME} ${PREFIX}/share/mime RESULT_VARIABLE updated
                OUTPUT_QUIET ERROR_QUIET)
if(NOT updated EQUAL 0)
  message(FATAL_ERROR "update-mime-database failed on the installed package")
endif()
set(samples ${PREFIX}/samples)
file(MAKE_DIRECTORY ${samples})
file(WRITE ${samples}/Excel.xml "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">\n</Workbook>\n")
file(WRITE ${samples}/NoInstruction.xml "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n</Workbook>\n")
file(WRITE ${samples}/Plain.xml "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:example:other\"><Sheet/></Workbook>\n")
file(WRITE ${samples}/Bare.xml "<notes><note>spreadsheet</note></notes>\n")
set(ENV{XDG_DATA_DIRS} "${PREFIX}/share:/usr/local/share:/usr/share")
set(ENV{XDG_DATA_HOME} "${PREFIX}/no-user-data")
# xdg-mime asks gio on a GNOME desktop; elsewhere it may fall back to file(1), which
# knows nothing of installed packages.
set(ENV{XDG_CURRENT_DESKTOP} GNOME)
foreach(sample Excel.xml=${spreadsheetml} NoInstruction.xml=${spreadsheetml}
               Plain.xml=application/xml Bare.xml=application/xml)
  string(REPLACE "=" ";" pair ${sample})
  list(GET pair 0 name)
  list(GET pair 1 wanted)
  execute_process(COMMAND ${GIO} info -a standard::content-type ${samples}/${name}
                  OUTPUT_VARIABLE info ERROR_VARIABLE info)
  if(NOT info MATCHES "standard::content-type: ${wanted}\n")
    message(FATAL_ERROR "gio info: ${name} should be ${wanted}: ${info}")
  endif()
  if(XDG_MIME)
    execute_process(COMMAND ${XDG_MIME} query filetype ${samples}/${name}
                    OUTPUT_VARIABLE type ERROR_VARIABLE type OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT type STREQUAL wanted)
      message(FATAL_ERROR "xdg-mime query filetype: ${name} should be ${wanted}: ${type}")
    endif()
  endif()
endforeach()
