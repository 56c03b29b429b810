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
configure_file(${PROJECT_SOURCE_DIR}/docs/letter.6.in ${PROJECT_BINARY_DIR}/letter.6 @ONLY)
# Compressed as Debian wants its manual pages: best compression, and no name
# or time in the header, so that the same page gives the same bytes.
set(LETTER_MANUAL_PAGES "")
foreach(page ${PROJECT_BINARY_DIR}/letter.6 ${PROJECT_SOURCE_DIR}/docs/letter-check.6
             ${PROJECT_SOURCE_DIR}/docs/letter-page.6)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.gz
                     COMMAND gzip -9 -n -c ${page} > ${PROJECT_BINARY_DIR}/${name}.gz
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${name}")
  list(APPEND LETTER_MANUAL_PAGES ${PROJECT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(letter_manual ALL DEPENDS ${LETTER_MANUAL_PAGES})

# The manifest of an install lists its files without DESTDIR; it is kept
# beside it, so that uninstalling a staged install can never take away the
# files of the same names on this system.
install(CODE "file(WRITE \"${PROJECT_BINARY_DIR}/install_destdir.txt\" \"\$ENV{DESTDIR}\")")

# The programs: the letter, and for whoever writes a disk the checker and
# the writer of the page to send.
install(TARGETS letter letter-check letter-page RUNTIME DESTINATION ${LETTER_INSTALL_BINDIR})
# The page is made by emscripten (make web), which reading the letter never
# needs: an install without it still installs letter-page, which then says
# where its page is missing. The package always has it.
install(FILES ${LETTER_PAGE_TEMPLATE} DESTINATION ${LETTER_INSTALL_PAGEDIR} RENAME letter.html OPTIONAL)
install(CODE "if(NOT EXISTS \"${LETTER_PAGE_TEMPLATE}\")
  message(STATUS \"No page for letter-page: make web, then install again\")
endif()")
# What make install and make deb build: all that is installed, and no test.
add_custom_target(installable DEPENDS letter letter-check letter-page letter_manual)

install(FILES ${LETTER_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/disk/ DESTINATION ${LETTER_INSTALL_DISKDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(LETTER_PACKAGE_MAINTAINER "letter maintainers <letter@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${LETTER_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LETTER_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)
