# Optimised builds with GCC drop what nothing calls: every function and datum in a section of its
# own, unreferenced sections left out at link time, and link-time optimisation across the static
# libraries (the executable and the window module each carry only the engine code they use).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KARVO_SANITIZE)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT KARVO_IPO OUTPUT KARVO_IPO_ERROR LANGUAGES C CXX)
  set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:MinSizeRel>,$<CONFIG:RelWithDebInfo>>")
  add_compile_options("$<${optimised}:-ffunction-sections;-fdata-sections>")
  add_link_options("$<${optimised}:-Wl,--gc-sections>")
  if(KARVO_IPO)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
  endif()
endif()
