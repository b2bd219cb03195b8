# The icons at every size, drawn from their one source by tools/make_icons.sh (which the web build
# calls too). The window module embeds one; the install puts them all in the hicolor theme.
set(KARVO_ICON_SIZES 16 22 24 32 48 64 128 256 512 CACHE STRING "Pixel sizes of the installed icons")
set(KARVO_ICON_SOURCE ${CMAKE_SOURCE_DIR}/assets/icons/karvo2048.svg)
set(KARVO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
# The window's own icon: big enough for a task switcher, small enough to embed.
set(KARVO_WINDOW_ICON ${KARVO_ICON_DIR}/karvo2048-64.png)
set(icon_pngs)
foreach(size ${KARVO_ICON_SIZES})
  list(APPEND icon_pngs ${KARVO_ICON_DIR}/karvo2048-${size}.png)
endforeach()
list(APPEND icon_pngs ${KARVO_WINDOW_ICON})
list(REMOVE_DUPLICATES icon_pngs)
set(icon_sizes ${KARVO_ICON_SIZES} 64)
list(REMOVE_DUPLICATES icon_sizes)
add_custom_command(OUTPUT ${icon_pngs} ${KARVO_ICON_DIR}/karvo2048.svg
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make_icons.sh ${KARVO_ICON_DIR} ${icon_sizes}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_icons.sh ${KARVO_ICON_SOURCE}
  COMMENT "Drawing the icons")
add_custom_target(karvo_icons ALL DEPENDS ${icon_pngs} ${KARVO_ICON_DIR}/karvo2048.svg)
