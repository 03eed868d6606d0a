# Builds the Debian packages with CPack and checks what each one holds and
# declares.
#
# cmake -DCPACK=<cpack> -DCONFIG=<build>/CPackConfig.cmake -DOUT=<dir>
#       -DLIBDIR=<lib folder under /usr> -P package_deb_test.cmake

file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${CONFIG} -B ${OUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed (${rc}):\n${out}${err}")
endif()

# Package name pattern, then files it must hold and, as "Field: regex",
# control fields it must have.
set(expected
  "vellaro_*.deb" "./usr/bin/vellaro" "./usr/share/man/man1/vellaro.1.gz"
                  "./usr/bin/vellaro-demo"
                  "./usr/share/man/man1/vellaro-demo.1.gz"
                  "./usr/share/doc/vellaro/copyright"
                  "./usr/share/doc/vellaro/changelog.gz"
                  "Depends: .*libc6 \\(>= [0-9.]+\\)"
                  "Depends: .*libsqlite3-0 \\(>= [0-9.]+\\)"
                  "./usr/bin/vellaro-render"
                  "./usr/share/man/man1/vellaro-render.1.gz"
                  "Depends: .*fonts-liberation2"
  "vellaro-dev_*.deb" "./usr/include/vellaro/vellaro.h"
                      "./usr/${LIBDIR}/cmake/vellaro/vellaroConfig.cmake"
                      "./usr/share/doc/vellaro-dev/copyright"
                      "./usr/share/doc/vellaro-dev/changelog.gz")
foreach(item IN LISTS expected)
  if(item MATCHES "\\.deb$")
    file(GLOB package ${OUT}/${item})
    list(LENGTH package count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "expected one ${item} in ${OUT}, found ${count}")
    endif()
    execute_process(COMMAND dpkg-deb --contents ${package}
                    OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
    execute_process(COMMAND dpkg-deb --field ${package}
                    OUTPUT_VARIABLE control RESULT_VARIABLE rc2)
    if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0)
      message(FATAL_ERROR "dpkg-deb cannot read ${package}")
    endif()
    message("${package}\n${control}")
  elseif(item MATCHES "^[A-Z][A-Za-z-]*: ")
    if(NOT control MATCHES "(^|\n)${item}")
      message(FATAL_ERROR "no control field ${item}:\n${control}")
    endif()
  elseif(NOT contents MATCHES " ${item}\n")
    message(FATAL_ERROR "${item} missing from the package:\n${contents}")
  endif()
endforeach()
