# Every manual page as built has the one header: its program's name, section
# 6, the release date, the project's version and section 6's title.
# cmake -DPAGES=dir/a.6;dir/b.6 -DDATE=... -DVERSION=... -P manual_headers.cmake
foreach(page ${PAGES})
  get_filename_component(name ${page} NAME_WE)
  string(TOUPPER ${name} title)
  set(expected ".TH ${title} 6 \"${DATE}\" \"letter ${VERSION}\" \"Games Manual\"")
  file(STRINGS ${page} headers REGEX "^\\.TH ")
  if(NOT headers STREQUAL expected)
    message(SEND_ERROR "${page}: header ${headers}, not ${expected}")
  endif()
endforeach()
