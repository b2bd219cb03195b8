# The app's identity and store settings, in one place; code reads them from BuildSettings.h.
set(KARVO_APP_IDENTIFIER "com.karvo.game2048" CACHE STRING "Application identifier")
set(KARVO_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "Version text shown to the player")
set(KARVO_ASSETS_DIR "${CMAKE_SOURCE_DIR}/assets" CACHE PATH "Folder the game reads its assets from by default")
configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
