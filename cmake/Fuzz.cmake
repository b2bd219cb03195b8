# libFuzzer targets (tests/fuzz), built only with clang and -DKARVO_FUZZ=ON. Everything in such a
# build tree is compiled with coverage for the fuzzer and with AddressSanitizer and UBSan, so the
# project's libraries the targets link are instrumented as well.
option(KARVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
# Every function's edges and every comparison fed back, as the targets were first built: for
# measuring what a corpus reaches (tools/fuzz_driver_speed.sh), not for fuzzing.
option(KARVO_FUZZ_FULL_COVERAGE "Fuzz targets with feedback from all code" OFF)

if(KARVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "KARVO_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++); the fuzz targets are left out")
  else()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    if(NOT KARVO_FUZZ_FULL_COVERAGE)
      # Comparisons are traced (libFuzzer tries the values compared as bytes of the input) only in
      # the readers of outside input (karvo_fuzz_trace_readers): elsewhere, in the frame loop above
      # all, tracing them took a quarter of the driver target's time, for values that would be raw
      # bytes in a script of text. The standard library's templates give no feedback either.
      add_compile_options(-fno-sanitize-coverage=trace-cmp
                          -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/tests/fuzz/coverage-ignore.txt)
    endif()
    add_link_options(-fsanitize=address,undefined)

    function(karvo_fuzz_target name source)
      add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/${source})
      target_link_libraries(${name} PRIVATE ${ARGN})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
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

# Called once the libraries are defined: the readers of outside input (driver commands, scene and
# field data, language files, the preference files, the fuzz targets) keep their comparisons traced.
function(karvo_fuzz_trace_readers)
  if(NOT KARVO_FUZZ OR KARVO_FUZZ_FULL_COVERAGE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  set(readers engine/driver/Driver.cpp engine/core/FieldCodec.cpp game/text/GameMultiLang.cpp)
  file(GLOB more RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine/prefs/*.cpp ${CMAKE_SOURCE_DIR}/engine/resources/*.cpp)
  list(APPEND readers ${more})
  list(TRANSFORM readers PREPEND ${CMAKE_SOURCE_DIR}/)
  set_property(SOURCE ${readers} DIRECTORY ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/game
               APPEND PROPERTY COMPILE_OPTIONS -fsanitize-coverage=trace-cmp)
  file(GLOB targets ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
  set_property(SOURCE ${targets} APPEND PROPERTY COMPILE_OPTIONS -fsanitize-coverage=trace-cmp)
endfunction()
