# Synthesises the sound effects and the music into the game directory's loose
# Velox/Sounds and Velox/Music folders with tools/velox-sound. Each step runs
# again only when the generator or its own inputs changed; the three tracks are
# separate steps so that they render in parallel.
set(VELOX_SOUNDS_DIR ${VELOX_GAME_DIR}/Velox/Sounds)
set(VELOX_MUSIC_DIR ${VELOX_GAME_DIR}/Velox/Music)
file(GLOB VELOX_SOUND_PATCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/sounds/*.snd)
set(VELOX_SOUNDS_STAMP ${CMAKE_BINARY_DIR}/game-sounds.stamp)
add_custom_command(
    OUTPUT ${VELOX_SOUNDS_STAMP}
    COMMAND velox-sound sounds ${CMAKE_SOURCE_DIR}/data/sounds ${VELOX_SOUNDS_DIR}
        --report ${CMAKE_BINARY_DIR}/game-sounds.txt
    COMMAND ${CMAKE_COMMAND} -E touch ${VELOX_SOUNDS_STAMP}
    DEPENDS velox-sound ${VELOX_SOUND_PATCHES}
    COMMENT "Synthesising the sound effects"
    VERBATIM)
set(VELOX_MUSIC_FILES)
foreach(track mainmenu2 main mainmenu)
    set(score ${CMAKE_SOURCE_DIR}/data/music/${track}.score)
    set(output ${VELOX_MUSIC_DIR}/${track}.mp3)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VELOX_MUSIC_DIR}
        COMMAND velox-sound music ${score} ${output}
        DEPENDS velox-sound ${score}
        COMMENT "Composing ${track}.mp3"
        VERBATIM)
    list(APPEND VELOX_MUSIC_FILES ${output})
endforeach()
add_custom_target(game-sounds ALL DEPENDS ${VELOX_SOUNDS_STAMP} ${VELOX_MUSIC_FILES})
