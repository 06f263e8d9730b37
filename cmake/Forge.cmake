# Generates the screens' binary content with tools/velox-forge into the game
# directory: font pages and menu and heads-up display pictures as loose files
# under Velox/Textures, glyph tables under Velox/Interface/Fonts (the game reads
# loose files before the archive). Runs again only when the generator, its
# parameters in data/forge or the strings table (the button labels) changed.
file(GLOB VELOX_FORGE_INPUTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/forge/*.txt)
set(VELOX_FORGE_STAMP ${CMAKE_BINARY_DIR}/game-forge.stamp)
add_custom_command(
    OUTPUT ${VELOX_FORGE_STAMP}
    COMMAND velox-forge screens ${CMAKE_SOURCE_DIR}/data/forge ${VELOX_GAME_DIR}/Velox
        --strings ${CMAKE_SOURCE_DIR}/data/Velox/Velox.str
    COMMAND ${CMAKE_COMMAND} -E touch ${VELOX_FORGE_STAMP}
    DEPENDS velox-forge ${VELOX_FORGE_INPUTS} ${CMAKE_SOURCE_DIR}/data/Velox/Velox.str
    COMMENT "Forging fonts and screen art"
    VERBATIM)
add_custom_target(game-forge ALL DEPENDS ${VELOX_FORGE_STAMP})
add_dependencies(halcyra game-forge)

# The 3-D content: one run of the forge per family (they run in parallel), each
# writing loose meshes under Velox/Objects and textures under Velox/Textures. A
# family runs again when the forge or its own parameter files change.
set(VELOX_FORGE_FAMILY_models gear ships)
set(VELOX_FORGE_FAMILY_effects fx)
set(VELOX_FORGE_FAMILY_sky sky)
foreach(family models effects sky)
    set(inputs)
    foreach(name ${VELOX_FORGE_FAMILY_${family}})
        list(APPEND inputs ${CMAKE_SOURCE_DIR}/data/forge/${name}.txt)
    endforeach()
    set(stamp ${CMAKE_BINARY_DIR}/game-forge-${family}.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND velox-forge ${family} ${CMAKE_SOURCE_DIR}/data/forge ${VELOX_GAME_DIR}/Velox
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS velox-forge ${inputs}
        COMMENT "Forging the ${family}"
        VERBATIM)
    add_custom_target(game-forge-${family} ALL DEPENDS ${stamp})
    add_dependencies(halcyra game-forge-${family})
endforeach()

# The installed game's icon in the hicolor icon theme, outside the game
# directory: ${VELOX_ICON_DIR}/hicolor/<N>x<N>/apps/halcyra.png, one for every
# "size N" record of data/forge/icons.txt (16 .. 256), made by target
# game-icons (part of ALL). Install rules copy ${VELOX_ICON_DIR}/hicolor into
# <prefix>/share/icons. The list of sizes is read here, so the configure step
# runs again when icons.txt changes.
set(VELOX_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VELOX_ICON_PARAMS ${CMAKE_SOURCE_DIR}/data/forge/icons.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELOX_ICON_PARAMS})
file(STRINGS ${VELOX_ICON_PARAMS} VELOX_ICON_RECORDS REGEX "^size[ \t]+[0-9]+")
set(VELOX_ICON_FILES)
foreach(record ${VELOX_ICON_RECORDS})
    string(REGEX REPLACE "^size[ \t]+([0-9]+).*" "\\1" size "${record}")
    list(APPEND VELOX_ICON_FILES ${VELOX_ICON_DIR}/hicolor/${size}x${size}/apps/halcyra.png)
endforeach()
add_custom_command(
    OUTPUT ${VELOX_ICON_FILES}
    COMMAND velox-forge icons ${CMAKE_SOURCE_DIR}/data/forge ${VELOX_ICON_DIR}
    DEPENDS velox-forge ${VELOX_ICON_PARAMS} ${CMAKE_SOURCE_DIR}/data/forge/art.txt
        ${CMAKE_SOURCE_DIR}/data/forge/gear.txt
    COMMENT "Forging the icons"
    VERBATIM)
add_custom_target(game-icons ALL DEPENDS ${VELOX_ICON_FILES})
