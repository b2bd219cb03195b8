# Optimised builds with GCC drop what nothing calls: every function and datum in a section of its
# own, unreferenced sections left out at link time, and link-time optimisation across the static
# libraries (the executable and the window module each carry only the engine code they use).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KARVO_SANITIZE)
  include(CheckIPOSupported)
  include(CheckLinkerFlag)
  check_ipo_supported(RESULT KARVO_IPO OUTPUT KARVO_IPO_ERROR LANGUAGES C CXX)
  # -O2, as Debian builds its packages, rather than CMake's -O3 for Release: the executable is a
  # seventh smaller and a move takes the same time.
  foreach(lang C CXX)
    string(REPLACE "-O3" "-O2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
  endforeach()
  set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:MinSizeRel>,$<CONFIG:RelWithDebInfo>>")
  add_compile_options("$<${optimised}:-ffunction-sections;-fdata-sections>")
  add_link_options("$<${optimised}:-Wl,--gc-sections;-Wl,--as-needed>")
  # The relative relocations (vtables, tables of pointers) packed into a bitmap, where the loader
  # supports it (glibc 2.36): a twentieth of the files and less for the loader to read at start.
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" KARVO_PACK_RELOCS)
  if(KARVO_PACK_RELOCS)
    add_link_options("$<${optimised}:-Wl,-z,pack-relative-relocs>")
  endif()
  if(KARVO_IPO)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
  endif()
endif()
