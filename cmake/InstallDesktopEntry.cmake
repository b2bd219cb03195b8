# Run by `cmake --install`: installs the desktop entry with Exec and TryExec naming the installed
# executable by its full path under the prefix of this install.
file(READ "${KARVO_ENTRY}" entry)
set(exe "${CMAKE_INSTALL_PREFIX}/${KARVO_ENTRY_BINDIR}/karvo2048")
string(REGEX REPLACE "\nTryExec=karvo2048\n" "\nTryExec=${exe}\n" entry "${entry}")
string(REGEX REPLACE "\nExec=karvo2048\n" "\nExec=${exe}\n" entry "${entry}")
get_filename_component(name "${KARVO_ENTRY}" NAME)
get_filename_component(folder "${KARVO_ENTRY}" DIRECTORY)
file(WRITE "${folder}/installed/${name}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KARVO_ENTRY_DATADIR}/applications" TYPE FILE
     FILES "${folder}/installed/${name}")
