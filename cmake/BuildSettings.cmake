# The app's identity and store settings, in one place; code reads them from BuildSettings.h.
set(KARVO_APP_IDENTIFIER "com.karvo.game2048" CACHE STRING "Application identifier")
set(KARVO_APP_VERSION "${PROJECT_VERSION}" CACHE STRING "Version text shown to the player")
# The store's web page of the app; the app share's built-in text and the desktop's store link use it.
set(KARVO_STORE_PAGE_URL "https://play.google.com/store/apps/details?id=${KARVO_APP_IDENTIFIER}" CACHE STRING
    "Web address of the app's page in the store")
# Identifiers the game-services console issued for the game's one leaderboard and one achievement.
set(KARVO_LEADERBOARD_ID "CgkIkarvo2048EAIQA" CACHE STRING "Game-services identifier of the high-score leaderboard")
set(KARVO_ACHIEVEMENT_ID "CgkIkarvo2048EAIQB" CACHE STRING "Game-services identifier of the high-score achievement")

# Where an install puts each part, relative to the prefix; the installed game finds its module and
# assets from its own place, so the prefix can still change at install time.
include(GNUInstallDirs)
# lib/karvo2048 under most prefixes; Debian's lib/<triplet>/karvo2048 under /usr.
set(KARVO_INSTALL_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/karvo2048" CACHE STRING "Private folder of the window module, relative to the prefix")
set(KARVO_INSTALL_ASSETS_DIR "${CMAKE_INSTALL_DATADIR}/karvo2048" CACHE STRING "Folder of the assets, relative to the prefix")
file(RELATIVE_PATH KARVO_INSTALLED_MODULE_DIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${KARVO_INSTALL_MODULE_DIR}")
file(RELATIVE_PATH KARVO_INSTALLED_ASSETS_DIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${KARVO_INSTALL_ASSETS_DIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
