# Install rules: `cmake --install build --prefix P` gives a game that runs from any
# working directory:
#   P/bin/halcyra                              the executable
#   P/share/halcyra/                           play.url, Velox.cfg (the shipped
#                                              settings) and the data folder Velox/
#   P/share/applications/halcyra.desktop       the desktop entry
#   P/share/icons/hicolor/<N>x<N>/apps/halcyra.png
#   P/share/man/man6/halcyra.6                 the manual page
# The executable finds its data through its own path (HALCYRA_INSTALLED_DATA, the
# data folder relative to the binary folder); the files it writes go to the
# player's XDG folders (src/Velox/files/VUserPaths.h).
include(GNUInstallDirs)

set(HALCYRA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/halcyra)
cmake_path(RELATIVE_PATH HALCYRA_INSTALL_DATADIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
           OUTPUT_VARIABLE HALCYRA_DATA_FROM_BIN)
target_compile_definitions(halcyra PRIVATE HALCYRA_INSTALLED_DATA="${HALCYRA_DATA_FROM_BIN}"
                                           HALCYRA_VERSION="${PROJECT_VERSION}")

install(TARGETS halcyra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VELOX_GAME_DATA AND NOT VELOX_FUZZ)
    # The shipped settings come from the sources: build/game/Velox.cfg is the
    # developer's own, changed by every run of the built game.
    install(FILES ${VELOX_GAME_DIR}/play.url ${CMAKE_SOURCE_DIR}/data/Velox.cfg
            DESTINATION ${HALCYRA_INSTALL_DATADIR})
    install(DIRECTORY ${VELOX_GAME_DIR}/Velox DESTINATION ${HALCYRA_INSTALL_DATADIR}
            PATTERN "*.tmp" EXCLUDE)
    install(DIRECTORY ${VELOX_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/halcyra.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/halcyra.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
