# The 75 data file names, taken from the section sources so that the tests'
# fixture disks always hold what the letter asks for.
function(letter_data_file_names out)
  file(GLOB sections ${PROJECT_SOURCE_DIR}/src/reader/sections/*.cpp)
  set(names)
  foreach(section IN LISTS sections)
    file(READ ${section} text)
    string(REGEX MATCHALL "\"a:[^\"]*\\.dat\"" found "${text}")
    foreach(quoted IN LISTS found)
      string(REGEX REPLACE "^\"a:[\\\\]+([^\"]*)\"$" "\\1" name "${quoted}")
      list(APPEND names ${name})
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sections})
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# A header with the names as `kDataFileNames`, for C++ fixtures.
function(letter_write_data_file_names header)
  letter_data_file_names(names)
  set(body "")
  foreach(name IN LISTS names)
    string(APPEND body "    \"${name}\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} CONTENT "// Generated from the section sources.
#pragma once
#include <string_view>
inline constexpr std::string_view kDataFileNames[] = {
${body}};
" @ONLY)
endfunction()
