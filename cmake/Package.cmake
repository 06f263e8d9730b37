# The Debian package (scripts/package builds it): CPack's DEB generator over
# install rules of their own, component "deb", which a plain `cmake --install`
# leaves out. The layout is the one of Debian's games:
#   /usr/games/halcyra                              the executable (stripped)
#   /usr/share/games/halcyra/                       play.url, Velox.cfg, Velox/
#   /usr/share/applications/halcyra.desktop         the desktop entry
#   /usr/share/icons/hicolor/<N>x<N>/apps/halcyra.png
#   /usr/share/man/man6/halcyra.6.gz                the manual page
#   /usr/share/metainfo/org.example.halcyra.metainfo.xml   AppStream data
#   /usr/share/doc/halcyra/copyright, changelog.gz
# The executable finds its data as "../share/games/halcyra" from its folder
# (src/Halcyra/app/main.cpp). The run-time dependencies come from the binary
# (dpkg-shlibdeps). `cpack --config CPackConfig.cmake -B DIR` in the build tree
# writes DIR/halcyra_<version>_amd64.deb.
set(HALCYRA_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package-files)
set(HALCYRA_PACKAGE_SOURCE ${CMAKE_SOURCE_DIR}/data/package)

# Debian wants the manual page and the changelog compressed, reproducibly.
add_custom_command(
    OUTPUT ${HALCYRA_PACKAGE_DIR}/halcyra.6.gz ${HALCYRA_PACKAGE_DIR}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HALCYRA_PACKAGE_DIR}
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/data/halcyra.6 > ${HALCYRA_PACKAGE_DIR}/halcyra.6.gz
    COMMAND gzip -9nc ${HALCYRA_PACKAGE_SOURCE}/changelog > ${HALCYRA_PACKAGE_DIR}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/data/halcyra.6 ${HALCYRA_PACKAGE_SOURCE}/changelog
    VERBATIM)
add_custom_target(package-files ALL DEPENDS ${HALCYRA_PACKAGE_DIR}/halcyra.6.gz
                                        ${HALCYRA_PACKAGE_DIR}/changelog.gz)

# Relocations read-only and bound at start (lintian's hardening-no-bindnow).
target_link_options(halcyra PRIVATE -Wl,-z,relro,-z,now)

install(TARGETS halcyra RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${VELOX_GAME_DIR}/play.url ${CMAKE_SOURCE_DIR}/data/Velox.cfg
        DESTINATION share/games/halcyra COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${VELOX_GAME_DIR}/Velox DESTINATION share/games/halcyra
        COMPONENT deb EXCLUDE_FROM_ALL PATTERN "*.tmp" EXCLUDE PATTERN "records.dat*" EXCLUDE)
install(DIRECTORY ${VELOX_ICON_DIR}/hicolor DESTINATION share/icons COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/data/halcyra.desktop DESTINATION share/applications
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${HALCYRA_PACKAGE_SOURCE}/org.example.halcyra.metainfo.xml
        DESTINATION share/metainfo COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${HALCYRA_PACKAGE_DIR}/halcyra.6.gz DESTINATION share/man/man6 COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES ${HALCYRA_PACKAGE_SOURCE}/copyright ${HALCYRA_PACKAGE_DIR}/changelog.gz
        DESTINATION share/doc/halcyra COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halcyra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Halcyra developers")
set(CPACK_PACKAGE_CONTACT "The Halcyra developers <halcyra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-player 3-D space shooter")
# The synopsis is the summary; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Your ship sits at the centre of the world: turn to aim, and hold off waves of
fighters, destroyers and flagships that attack you and the planet you defend.
Sixteen missions, four difficulty levels, high scores, sound and music; the
mouse, the keyboard or a gamepad steer. Runs on machines without a graphics
card through Mesa's software OpenGL.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://halcyra.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_THREADS 0) # xz on every core
include(CPack)
