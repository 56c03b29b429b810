# Installing the letter as a program of the platform: the program, its manual
# page and the sample disk (make install, make uninstall), and the Debian
# package made from the same rules (make deb).
#
# The letter is an amusement, so it goes where Debian keeps games: the program
# in games/, its data in share/games/, its manual page in section 6. Systems
# without a games folder on PATH set LETTER_INSTALL_BINDIR to bin.

# The page is one file of its own, sent as it is; nothing here installs it.
if(EMSCRIPTEN)
  return()
endif()

include(GNUInstallDirs)

set(LETTER_INSTALL_BINDIR games CACHE STRING "Folder of the program, under the install prefix")
set(LETTER_INSTALL_DISKDIR ${CMAKE_INSTALL_DATADIR}/games/letter/disk CACHE STRING
    "Folder of the sample disk, under the install prefix")

# Files and folders are readable by everyone whatever the umask of whoever
# installs: the program is run by users, not by the one who installed it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# letter-page writes its pages from the page the web build made (make web),
# installed as it is: the same on every machine.
set(LETTER_PAGE_TEMPLATE ${PROJECT_BINARY_DIR}/web/letter.html CACHE FILEPATH
    "The page of the web build, which letter-page writes its pages from")
set(LETTER_INSTALL_PAGEDIR ${CMAKE_INSTALL_DATADIR}/games/letter CACHE STRING
    "Folder of the page letter-page writes from, under the install prefix")
# letter-page finds it from where it is itself, so that an install staged
# under DESTDIR or moved as a whole still finds it.
cmake_path(ABSOLUTE_PATH LETTER_INSTALL_BINDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE bindir_path)
cmake_path(ABSOLUTE_PATH LETTER_INSTALL_PAGEDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE pagedir_path)
file(RELATIVE_PATH page_from_bindir ${bindir_path} ${pagedir_path}/letter.html)
set_property(SOURCE src/page/command_line.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             LETTER_TEMPLATE_FROM_BINDIR="${page_from_bindir}")

# The manual page names the sample disk where this prefix puts it.
if(IS_ABSOLUTE "${LETTER_INSTALL_DISKDIR}")
  set(LETTER_DISK_PATH "${LETTER_INSTALL_DISKDIR}")
else()
  set(LETTER_DISK_PATH "${CMAKE_INSTALL_PREFIX}/${LETTER_INSTALL_DISKDIR}")
endif()
# The programs find the sample disk without being told: the source tree's
# where they were built, the installed one beside an installed program (also
# under DESTDIR, by the way from the program's folder to the disk's).
if(IS_ABSOLUTE "${LETTER_INSTALL_BINDIR}")
  set(letter_bindir "${LETTER_INSTALL_BINDIR}")
else()
  set(letter_bindir "${CMAKE_INSTALL_PREFIX}/${LETTER_INSTALL_BINDIR}")
endif()
file(RELATIVE_PATH letter_disk_from_program "${letter_bindir}" "${LETTER_DISK_PATH}")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/console/drive_at.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             LETTER_BUILD_DIR="${CMAKE_BINARY_DIR}" LETTER_SOURCE_DISK="${PROJECT_SOURCE_DIR}/disk"
             LETTER_INSTALLED_DISK="${LETTER_DISK_PATH}"
             LETTER_INSTALLED_DISK_FROM_PROGRAM="${letter_disk_from_program}")
# The manual pages, one for each program: docs/NAME.6, or docs/NAME.6.in
# where the build fills in more than the header. Each is configured into the
# build folder, where `man -l build/NAME.6` reads it, and all have one header:
#   .TH NAME 6 "@LETTER_RELEASE_DATE@" "letter @PROJECT_VERSION@" "Games Manual"
set(LETTER_MANUALS letter letter-check letter-page)
set(LETTER_MANUAL_PAGES "")
foreach(name ${LETTER_MANUALS})
  set(source ${PROJECT_SOURCE_DIR}/docs/${name}.6)
  if(EXISTS ${source}.in)
    set(source ${source}.in)
  endif()
  configure_file(${source} ${PROJECT_BINARY_DIR}/${name}.6 @ONLY)
  # Compressed as Debian wants its manual pages: best compression, and no
  # name or time in the header, so that the same page gives the same bytes.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.6.gz
                     COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/${name}.6 > ${PROJECT_BINARY_DIR}/${name}.6.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${name}.6
                     COMMENT "Compressing the manual page ${name}.6")
  list(APPEND LETTER_MANUAL_PAGES ${PROJECT_BINARY_DIR}/${name}.6.gz)
endforeach()
add_custom_target(letter_manual ALL DEPENDS ${LETTER_MANUAL_PAGES})

# The manifest of an install lists its files without DESTDIR; it is kept
# beside it, so that uninstalling a staged install can never take away the
# files of the same names on this system.
install(CODE "file(WRITE \"${PROJECT_BINARY_DIR}/install_destdir.txt\" \"\$ENV{DESTDIR}\")")

# The programs: the letter, and for whoever writes a disk the checker and
# the writer of the page to send.
set(LETTER_PROGRAMS letter letter-check letter-page)
install(TARGETS ${LETTER_PROGRAMS} RUNTIME DESTINATION ${LETTER_INSTALL_BINDIR})
# The build for the package leaves out the compiler's notes (.comment), as
# Debian's own packages do; CPack strips the rest.
option(LETTER_PACKAGE_BUILD "The build is the Debian package's (make deb)" OFF)
if(LETTER_PACKAGE_BUILD)
  foreach(program ${LETTER_PROGRAMS})
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${LETTER_INSTALL_BINDIR}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()
endif()
# The page is made by emscripten (make web), which reading the letter never
# needs: an install without it still installs letter-page, which then says
# where its page is missing. The package always has it.
install(FILES ${LETTER_PAGE_TEMPLATE} DESTINATION ${LETTER_INSTALL_PAGEDIR} RENAME letter.html OPTIONAL)
install(CODE "if(NOT EXISTS \"${LETTER_PAGE_TEMPLATE}\")
  message(STATUS \"No page for letter-page: make web, then install again\")
endif()")

install(FILES ${LETTER_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/disk/ DESTINATION ${LETTER_INSTALL_DISKDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's maintainer, in its control data and its changelog; make deb
# sets it from MAINTAINER. The default's domain is the one kept for
# examples: whoever sends the package out puts their own address in.
set(LETTER_PACKAGE_MAINTAINER "letter maintainers <letter@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
# The changelog of this version, in Debian's form, compressed as the manual
# pages are. Its date is the release date in the form of RFC 2822, worked
# out here, since a machine that builds the letter need not have date(1) on
# PATH: the day of the week by Sakamoto's method.
function(letter_rfc2822_date date result)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "The release date is ${date}, not YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(day_of_month ${CMAKE_MATCH_3})
  math(EXPR month "1${CMAKE_MATCH_2} - 101")  # from 0
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  list(GET month_offsets ${month} month_offset)
  set(weekday_year ${year})
  if(month LESS 2)
    math(EXPR weekday_year "${year} - 1")
  endif()
  math(EXPR weekday "(${weekday_year} + ${weekday_year} / 4 - ${weekday_year} / 100 + ${weekday_year} / 400 + \
                    ${month_offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  list(GET months ${month} month)
  set(${result} "${weekday}, ${day_of_month} ${month} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
letter_rfc2822_date(${LETTER_RELEASE_DATE} LETTER_RELEASE_DATE_RFC2822)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(letter_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The letter on the desktop: an entry in the menus that opens it in a
# terminal, what software centres say of it (AppStream), and its icon, drawn
# as SVG; the PNGs are made from it by desktop/make-icons.
set(LETTER_APP_ID org.example.letter CACHE STRING
    "AppStream ID of the letter: a reverse domain name of whoever publishes it")
configure_file(${PROJECT_SOURCE_DIR}/desktop/letter.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${LETTER_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/letter.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${LETTER_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/letter.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128)
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/letter-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME letter.png)
endforeach()

# What make install and make deb build: all that is installed, and no test.
add_custom_target(installable DEPENDS ${LETTER_PROGRAMS} letter_manual letter_changelog)

# make uninstall: what the last install put in place, as its manifest lists it,
# and then the folders that are the letter's own once they are empty.
configure_file(${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake.in ${PROJECT_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/uninstall.cmake VERBATIM)

# The Debian package: the same install rules under /usr, its dependencies
# read from the program's shared libraries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME letter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal letter from a DOS floppy, read in a terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "A letter that once came on a floppy disk for a DOS PC: a welcome letter of
three screens, then stories, humorous thoughts, poems and quotes, each a DOS
text file on drive A, shown on the PC's 80x25 colour text screen in the
terminal. Drive A is a folder, a floppy image or a floppy drive; a sample
disk comes with the package, and letter-check, which shows a disk as the
letter would and reports what a reader would miss.")
set(CPACK_PACKAGE_CONTACT ${LETTER_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LETTER_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)
