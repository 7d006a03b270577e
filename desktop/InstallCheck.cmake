# Installs the build into a fresh prefix and checks what a file manager relies on.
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
    share/icons/hicolor/256x256/apps/vellorin.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/vellorin.desktop
                RESULT_VARIABLE valid OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT valid EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
file(READ ${PREFIX}/share/applications/vellorin.desktop entry)
foreach(type application/x-vellorin-spreadsheetml
             application/vnd.openxmlformats-officedocument.spreadsheetml.sheet)
  string(FIND "${entry}" "${type}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the launcher does not offer to open ${type}")
  endif()
endforeach()
