# libFuzzer targets (tests/fuzz), built only with clang and -DKARVO_FUZZ=ON. Everything in such a
# build tree is compiled with coverage for the fuzzer and with AddressSanitizer and UBSan, so the
# project's libraries the targets link are instrumented as well.
option(KARVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(KARVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "KARVO_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++); the fuzz targets are left out")
  else()
    # The project's warning set is written for GCC; clang only needs to skip what it lacks.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -Wno-unknown-warning-option
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)

    function(karvo_fuzz_target name source)
      add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/${source})
      target_link_libraries(${name} PRIVATE ${ARGN})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
      target_compile_definitions(${name} PRIVATE KARVO_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")
      karvo_target_options(${name})
      list(APPEND KARVO_FUZZ_TARGETS ${name})
      set(KARVO_FUZZ_TARGETS ${KARVO_FUZZ_TARGETS} PARENT_SCOPE)
    endfunction()

    karvo_fuzz_target(fuzz_language LanguageFileFuzz.cpp karvo_game)
    karvo_fuzz_target(fuzz_prefs PrefsFileFuzz.cpp karvo_engine)
    karvo_fuzz_target(fuzz_prefs_format PrefsFormatFuzz.cpp karvo_engine)
    karvo_fuzz_target(fuzz_scene SceneFuzz.cpp karvo_game karvo_headless)
    karvo_fuzz_target(fuzz_driver DriverFuzz.cpp karvo_game karvo_headless)
    add_custom_target(fuzz DEPENDS ${KARVO_FUZZ_TARGETS})
  endif()
endif()
