# Installation and packaging, kept in one place:
#   bin/vellaro, bin/vellaro-demo     the program and the host stand-in
#   bin/vellaro-render                the metafile renderer (PNG only on Windows)
#   share/man/man1/<program>.1.gz     a manual page for each program
#   lib/<multiarch>/libvellaro_*.a    the message builder and what it needs
#   include/vellaro/                  the public headers, nothing internal
#   lib/<multiarch>/cmake/vellaro/    the package: find_package(vellaro)
#   share/doc/<package>/              copyright and changelog.gz
# and CPack rules for two Debian packages: vellaro (the programs) and
# vellaro-dev (the library, headers and package files).

# --- Install folders ----------------------------------------------------------

# On Debian and its derivatives libraries go to the multiarch folder
# (lib/x86_64-linux-gnu), where the packages install them under /usr; CPack
# installs from this configuration, so the folder is chosen here and not by
# the prefix. -DCMAKE_INSTALL_LIBDIR=... overrides it.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE
   AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# vellaro_gzip(<source> <output>): sets <output> to a copy of <source>
# compressed with gzip -9n (no name or time inside, so the file is the same
# on every build), written at configure time and again when <source>
# changes; without gzip, to <source> itself.
find_program(VELLARO_GZIP gzip)
function(vellaro_gzip source output)
  get_filename_component(name ${source} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/gzip/${name}.gz)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  set(${output} ${source} PARENT_SCOPE)
  if(VELLARO_GZIP)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/gzip)
    execute_process(COMMAND ${VELLARO_GZIP} -9 -n -c ${source}
                    OUTPUT_FILE ${compressed} RESULT_VARIABLE rc)
    if(rc EQUAL 0)
      set(${output} ${compressed} PARENT_SCOPE)
    endif()
  endif()
endfunction()

# --- Programs -----------------------------------------------------------------

# Every program in bin/ has its manual page docs/<program>.1; a program
# added later is one more name here.
set(vellaro_programs vellaro vellaro-demo vellaro-render)
foreach(program IN LISTS vellaro_programs)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT program)
  vellaro_gzip(${PROJECT_SOURCE_DIR}/docs/${program}.1 manual)
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT program)
endforeach()

# --- The library --------------------------------------------------------------

# The library is for hosts on the systems the package is built for; the
# Windows build ships the program alone.
if(NOT WIN32)
  # The targets as a consumer names them, vellaro::mail and the rest, in the
  # build tree too (for projects that add this one as a subdirectory).
  foreach(module mail encode env base page_picture render png)
    set_target_properties(vellaro_${module} PROPERTIES EXPORT_NAME ${module})
    if(NOT TARGET vellaro::${module})
      add_library(vellaro::${module} ALIAS vellaro_${module})
    endif()
  endforeach()
  # Linked privately for its warning flags only; exported because the
  # static libraries name it among their link items.
  set_target_properties(vellaro_warnings PROPERTIES EXPORT_NAME warnings)

  # <vellaro/vellaro.h> for consumers, and nothing internal: the other
  # libraries carry no include folder once installed.
  target_include_directories(vellaro_mail INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  install(TARGETS vellaro_mail vellaro_encode vellaro_env vellaro_base
                  vellaro_page_picture vellaro_render vellaro_png
                  vellaro_warnings
          EXPORT vellaroTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vellaro
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
          FILES_MATCHING PATTERN "*.h")
  install(FILES ${PROJECT_BINARY_DIR}/include/vellaro/version.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellaro
          COMPONENT development)

  set(vellaro_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vellaro)
  install(EXPORT vellaroTargets NAMESPACE vellaro::
          DESTINATION ${vellaro_package_dir} COMPONENT development)
  # Threads only where the C library does not hold them (see src/render).
  set(VELLARO_FIND_THREADS "")
  if(VELLARO_PACKAGE_NEEDS_THREADS)
    set(VELLARO_FIND_THREADS "find_dependency(Threads)")
  endif()
  configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/vellaroConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vellaroConfig.cmake
    INSTALL_DESTINATION ${vellaro_package_dir})
  write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/vellaroConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/vellaroConfig.cmake
                ${PROJECT_BINARY_DIR}/vellaroConfigVersion.cmake
          DESTINATION ${vellaro_package_dir} COMPONENT development)
endif()

# --- Debian packages ----------------------------------------------------------

# cpack -G DEB in the build folder (a release build: the programs are
# stripped and their dependencies found by dpkg-shlibdeps, from the dpkg-dev
# package). One Debian package per install component:
#   component     package      section
set(vellaro_deb_packages
    "program      vellaro      mail"
    "development  vellaro-dev  libdevel")

set(VELLARO_PACKAGE_MAINTAINER
    "Vellaro Maintainers <maintainers@vellaro.example>" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"")

# Each package carries the copyright file and the change log in
# share/doc/<package>. The change log's newest entry names the version.
set(vellaro_deb_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
file(STRINGS ${vellaro_deb_dir}/changelog vellaro_changelog_head LIMIT_COUNT 1)
if(NOT vellaro_changelog_head MATCHES "^vellaro \\(${PROJECT_VERSION}\\) ")
  message(AUTHOR_WARNING "packaging/debian/changelog has no entry for "
          "${PROJECT_VERSION} at the top: ${vellaro_changelog_head}")
endif()
vellaro_gzip(${vellaro_deb_dir}/changelog vellaro_changelog)

# Where the programs link cairo and pixman in (src/render), the program
# package says so in its copyright file and carries their notices, as
# their licences ask: cairo's (used under the Mozilla Public License 1.1)
# and pixman's (MIT), from the packages of the building system.
set(vellaro_program_copyright ${vellaro_deb_dir}/copyright)
get_property(vellaro_cairo_linked_in GLOBAL PROPERTY VELLARO_CAIRO_LINKED_IN)
if(vellaro_cairo_linked_in)
  file(READ ${vellaro_deb_dir}/copyright text)
  string(REGEX REPLACE "(\nUpstream-Contact:[^\n]*\n)" "\\1Comment: The programs vellaro and vellaro-render contain the cairo and
 pixman libraries, linked in. Their copyright notices and licences are in
 cairo.copyright (cairo is used under the Mozilla Public License 1.1) and
 pixman.copyright (the MIT licence) beside this file.\n" text "${text}")
  set(vellaro_program_copyright ${PROJECT_BINARY_DIR}/packaging/copyright)
  file(WRITE ${vellaro_program_copyright} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${vellaro_deb_dir}/copyright)
  install(FILES /usr/share/doc/libcairo2/copyright RENAME cairo.copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellaro
          COMPONENT program)
  install(FILES /usr/share/doc/libpixman-1-0/copyright
          RENAME pixman.copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vellaro
          COMPONENT program)
endif()

set(CPACK_COMPONENTS_ALL "")
foreach(row IN LISTS vellaro_deb_packages)
  string(REGEX MATCHALL "[^ ]+" row "${row}")
  list(GET row 0 component)
  list(GET row 1 package)
  list(GET row 2 section)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SHLIBDEPS ON)
  set(copyright ${vellaro_deb_dir}/copyright)
  if(component STREQUAL "program")
    set(copyright ${vellaro_program_copyright})
  endif()
  install(FILES ${copyright} ${vellaro_changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
          COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME vellaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELLARO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELLARO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# CPack puts the project's one-line description first, as the synopsis of
# both packages; these are the long descriptions.
if(TARGET vellaro-render)
  # The renderer draws text with the metric-compatible fonts, which no
  # library dependency brings in.
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-liberation2")
endif()
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
    "vellaro turns the pages a reporting application prints (one Windows
metafile each) into one MIME message that a mail program opens as an
unsent draft, with every page shown inline and an RTF document of all
pages. vellaro-demo, a stand-in for a reporting host, shows it at work.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "The message builder of vellaro as a C++ library: static libraries,
headers and a CMake package. find_package(vellaro) and
target_link_libraries(app vellaro::mail) let a host write the e-mail
draft in-process.")
include(CPack)
