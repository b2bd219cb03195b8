# What `cmake --install` puts where (prefix-relative, DESTDIR honoured), and the Debian package
# CPack builds from the same rules. The README's "Install" section lists the files.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KARVO_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence of the game, for the software centre")
set(KARVO_DEVELOPER_ID "com.karvo" CACHE STRING "Reverse-domain identifier of the developer")
set(KARVO_DEVELOPER_NAME "Karvo" CACHE STRING "The developer's name as software centres show it")
set(KARVO_MAINTAINER "Karvo <games@karvo.com>" CACHE STRING "Name and address of the package's maintainer")
set(KARVO_SCREENSHOT_URL "https://karvo.com/2048/screenshots/game.png" CACHE STRING
    "Web address of the screenshot software centres show (published with each release)")
# The release's date, fixed rather than the build's so that two builds of one release are the same.
set(KARVO_RELEASE_DATE "2026-12-24" CACHE STRING "Date of this release, YYYY-MM-DD")

set(desktop_src ${CMAKE_SOURCE_DIR}/app/desktop)
set(desktop_out ${CMAKE_BINARY_DIR}/desktop)
set(app_id ${KARVO_APP_IDENTIFIER})
execute_process(COMMAND date -u -R -d "${KARVO_RELEASE_DATE}" OUTPUT_VARIABLE KARVO_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE)

# The desktop entry and the metainfo carry every language's texts: made at build time from the
# language files, so a language added there needs no edit here.
file(GLOB language_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/Resources/Languages/*.txt)
set(desktop_files)
foreach(pair "karvo2048.desktop.in;${app_id}.desktop" "metainfo.xml.in;${app_id}.metainfo.xml")
  list(GET pair 0 template)
  list(GET pair 1 name)
  configure_file(${desktop_src}/${template} ${desktop_out}/${template} @ONLY)
  add_custom_command(OUTPUT ${desktop_out}/${name}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_desktop_files.py
            ${CMAKE_SOURCE_DIR}/assets/Resources/Languages ${desktop_out}/${template} ${desktop_out}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_desktop_files.py ${desktop_out}/${template} ${language_files}
    COMMENT "Writing ${name} from the language files")
  list(APPEND desktop_files ${desktop_out}/${name})
endforeach()

# Debian wants its changelog and the manual page compressed, without a time stamp.
configure_file(${desktop_src}/changelog.in ${desktop_out}/changelog @ONLY)
configure_file(${desktop_src}/karvo2048.6 ${desktop_out}/karvo2048.6 @ONLY)
foreach(doc changelog karvo2048.6)
  add_custom_command(OUTPUT ${desktop_out}/${doc}.gz
    COMMAND gzip -9 -n -c ${desktop_out}/${doc} > ${desktop_out}/${doc}.gz
    DEPENDS ${desktop_out}/${doc})
  list(APPEND desktop_files ${desktop_out}/${doc}.gz)
endforeach()

add_custom_target(karvo_desktop_files ALL DEPENDS ${desktop_files})

# Scenes and templates are installed without their indentation (a third of their size); the
# source tree keeps them readable.
file(GLOB_RECURSE json_assets CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/assets ${CMAKE_SOURCE_DIR}/assets/*.json)
set(packed_dir ${CMAKE_BINARY_DIR}/packed-assets)
set(packed_files)
foreach(name ${json_assets})
  list(APPEND packed_files ${packed_dir}/${name})
endforeach()
list(TRANSFORM json_assets PREPEND ${CMAKE_SOURCE_DIR}/assets/ OUTPUT_VARIABLE json_sources)
add_custom_command(OUTPUT ${packed_files}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/pack_json.py ${CMAKE_SOURCE_DIR}/assets ${packed_dir} ${json_assets}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/pack_json.py ${json_sources}
  COMMENT "Packing the scenes and templates for the install")
add_custom_target(karvo_packed_assets ALL DEPENDS ${packed_files})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS karvo2048 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS karvo_net LIBRARY DESTINATION ${KARVO_INSTALL_MODULE_DIR})
if(TARGET karvo_window)
  install(TARGETS karvo_window LIBRARY DESTINATION ${KARVO_INSTALL_MODULE_DIR})
endif()
# Every file under assets: languages, fonts, scenes and sounds added later come along. The JSON
# files come packed; of the sounds only Ogg Vorbis, which the window plays (other encodings are
# the browser's).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${KARVO_INSTALL_ASSETS_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "*.json" EXCLUDE REGEX "/sounds/[^/]*$" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/sounds/ DESTINATION ${KARVO_INSTALL_ASSETS_DIR}/sounds
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES_MATCHING PATTERN "*.ogg")
install(DIRECTORY ${packed_dir}/ DESTINATION ${KARVO_INSTALL_ASSETS_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The entry starts the game by its full path, which only the install knows (`--prefix` may move
# it): a menu then needs no PATH holding the folder, such as Debian's /usr/games.
install(CODE "set(KARVO_ENTRY \"${desktop_out}/${app_id}.desktop\")
set(KARVO_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(KARVO_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${desktop_out}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${KARVO_ICON_SIZES})
  install(FILES ${KARVO_ICON_DIR}/karvo2048-${size}.png RENAME ${app_id}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${KARVO_ICON_SOURCE} RENAME ${app_id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${desktop_out}/karvo2048.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${desktop_src}/copyright ${desktop_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: the same files under /usr, its dependencies read from what the executable
# and the module link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvo2048)
set(CPACK_PACKAGE_VERSION ${KARVO_APP_VERSION})
set(CPACK_PACKAGE_CONTACT "${KARVO_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "${KARVO_DEVELOPER_NAME}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sliding-tile merge puzzle on a 5x5 board")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Slide every tile toward an edge: two equal tiles that meet merge into one of
twice the value. Reach the goal tile of your difficulty (1024, 2048 or 4096)
before the board fills up, and buy tiles in the shop with the coins you earn.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KARVO_STORE_PAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL_mixer is opened at run time once the sound device is found, so no link names it: shlibdeps
# adds the linked libraries after this one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0")
# Packed relative relocations need a loader that knows them (glibc 2.36); dpkg-shlibdeps reads only
# the symbols the files take from libc, not that version of its.
if(KARVO_PACK_RELOCS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6 (>= 2.36)")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
