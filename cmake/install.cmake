# What `cmake --install` (and `make install`, `make deb`) puts where: the two programs in bin/,
# the data files in share/korvadin/ (the show finds them from its own place, see
# src/host/show/show_directory.h), the manual pages, the desktop entry with its icon, and bash
# completion for both programs.
include(GNUInstallDirs)

# The installed data files, as the show finds them from the folder it runs from.
file(RELATIVE_PATH DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/korvadin)
set_source_files_properties(
  src/host/show/show_directory.cpp
  PROPERTIES COMPILE_DEFINITIONS "KORVADIN_DATA_FROM_BIN=\"${DATA_FROM_BIN}\";KORVADIN_BUILD_DATA_DIR=\"${DATA_DIR}\"")

# The manual pages and the changelog carry the version; Debian wants them compressed, without a
# time stamp, so that the same sources give the same package.
set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(PACKED_DIR ${GENERATED_DIR}/packaging)
set(PACKED_FILES)
foreach(page korvadin.6 korvadin-play.1 changelog)
  configure_file(${PACKAGING_DIR}/${page}.in ${PACKED_DIR}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${PACKED_DIR}/${page}.gz
    COMMAND gzip -9nf -k ${PACKED_DIR}/${page}
    DEPENDS ${PACKED_DIR}/${page}
    COMMENT "Packing ${page}")
  list(APPEND PACKED_FILES ${PACKED_DIR}/${page}.gz)
endforeach()
add_custom_target(korvadin_manuals ALL DEPENDS ${PACKED_FILES})

# The icon: the whole title picture at 4:3, in the middle of a square with transparent edges.
set(ICON_SIZES 48 128 256)
set(ICON_FILES)
foreach(size ${ICON_SIZES})
  add_custom_command(
    OUTPUT ${GENERATED_DIR}/icons/${size}/korvadin.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}/icons/${size}
    COMMAND make_icon ${GENERATED_DIR}/pictures/title.pic ${size} ${GENERATED_DIR}/icons/${size}/korvadin.png
    DEPENDS make_icon ${GENERATED_DIR}/pictures/title.pic
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND ICON_FILES ${GENERATED_DIR}/icons/${size}/korvadin.png)
endforeach()
add_custom_target(korvadin_icon ALL DEPENDS ${ICON_FILES})
add_dependencies(korvadin_icon korvadin_pictures)

install(TARGETS korvadin korvadin-play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${DATA_DIR}/korvadin.000 ${DATA_DIR}/korvadin.001 ${DATA_DIR}/korvadin.002
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvadin)
install(FILES ${PACKED_DIR}/korvadin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PACKED_DIR}/korvadin-play.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_DIR}/korvadin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${ICON_SIZES})
  install(FILES ${GENERATED_DIR}/icons/${size}/korvadin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PACKAGING_DIR}/completion/korvadin ${PACKAGING_DIR}/completion/korvadin-play
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PACKAGING_DIR}/copyright ${PACKED_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make deb`: a Debian package of the same files, its dependencies read from the programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvadin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "korvadin developers <korvadin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s MS-DOS demo on a virtual PC of its own")
set(CPACK_PACKAGE_DESCRIPTION
    "A rebuild of a 1990s MS-DOS demo: title pictures, a 4-bit animation, a
fractal morph, a grey-level video clip and a shaded 3D scene over the show's
own S3M music player, which drives a Sound Blaster, a Sound Blaster Pro, a
Gravis UltraSound or a PC speaker on a small virtual PC of its own, in a
window or headless. korvadin-play plays S3M modules through the same player.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian wants those programs in /usr/games, and korvadin-play is a tool.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The package's folders as Debian has them, whatever the umask of the machine that packs it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
# Only what is installed goes in; the programs and their files are built by `make deb` first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
