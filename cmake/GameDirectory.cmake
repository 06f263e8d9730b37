# Assembles build/game: the executable (placed there by its target), the data
# directory Velox/ with the text data packed into velox1.dat, and play.url.
# Runs again only when a data file or the archive tool changed.
file(GLOB_RECURSE VELOX_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/Velox/*)
list(APPEND VELOX_DATA_FILES ${CMAKE_SOURCE_DIR}/data/play.url
     ${CMAKE_SOURCE_DIR}/data/model_points.txt ${CMAKE_SOURCE_DIR}/data/gear_points.txt)
if(EXISTS ${CMAKE_SOURCE_DIR}/data/Velox.cfg)
    list(APPEND VELOX_DATA_FILES ${CMAKE_SOURCE_DIR}/data/Velox.cfg)
endif()
set(VELOX_GAME_STAMP ${CMAKE_BINARY_DIR}/game-data.stamp)
add_custom_command(
    OUTPUT ${VELOX_GAME_STAMP}
    COMMAND ${CMAKE_COMMAND}
        -DDATA_DIR=${CMAKE_SOURCE_DIR}/data
        -DGAME_DIR=${VELOX_GAME_DIR}
        -DPACK_TOOL=$<TARGET_FILE:velox-pack>
        -P ${CMAKE_SOURCE_DIR}/cmake/AssembleGame.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${VELOX_GAME_STAMP}
    DEPENDS ${VELOX_DATA_FILES} ${CMAKE_SOURCE_DIR}/cmake/AssembleGame.cmake velox-pack
    COMMENT "Assembling the game directory"
    VERBATIM)
add_custom_target(game-data ALL DEPENDS ${VELOX_GAME_STAMP})
add_dependencies(halcyra game-data)
include(${CMAKE_SOURCE_DIR}/cmake/Sounds.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/Forge.cmake)
