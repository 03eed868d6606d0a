# Hardening of the programs and libraries built for Linux and other ELF
# systems, as distributions build theirs:
#   -fstack-protector-strong          canaries in functions with arrays
#   -D_FORTIFY_SOURCE=2               checked string and memory calls
#                                     (optimised builds: glibc needs -O)
#   -fPIE / -pie                      position-independent executables
#   -Wl,-z,relro -Wl,-z,now           read-only relocations, bound at start
# The Windows cross build keeps its own flags (its programs link statically
# and would need libssp for the stack protector and fortified calls).
if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

add_compile_options(-fstack-protector-strong)
# Some compilers define _FORTIFY_SOURCE themselves: undefine it first so
# that the level is ours and the redefinition warns nowhere. The sanitizers
# replace the same calls with their own checked ones.
if(NOT VELLARO_SANITIZE)
  add_compile_options(
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
if(NOT APPLE)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
