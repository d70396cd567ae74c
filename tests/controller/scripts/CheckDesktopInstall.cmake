# Installs the build into PREFIX and checks the desktop entry and its icon.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(entry ${PREFIX}/share/applications/zt3tool.desktop)
set(icon ${PREFIX}/share/icons/hicolor/scalable/apps/zt3tool.svg)
foreach(path ${entry} ${icon} ${PREFIX}/share/icons/hicolor/48x48/apps/zt3tool.png ${PREFIX}/bin/zt3tool
             ${PREFIX}/share/zt3tool/vexa.py)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(READ ${entry} text)
string(PREPEND text "\n")
foreach(expected "[Desktop Entry]" "Type=Application" "Exec=zt3tool %f" "Icon=zt3tool" "Name=ZT3Tool"
        "Name[zh_CN]=ZT-3小工具")
  string(FIND "${text}" "\n${expected}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line: ${expected}")
  endif()
endforeach()

file(READ ${icon} svg)
if(NOT svg MATCHES "<svg[^>]*xmlns=\"http://www.w3.org/2000/svg\"")
  message(FATAL_ERROR "${icon} is not an SVG document")
endif()
file(REMOVE_RECURSE ${PREFIX})
