# cmake -DDATA_DIR=... -DGAME_DIR=... -DPACK_TOOL=... -P AssembleGame.cmake
# Assembles the game's data: the text data under data/Velox, with the ship
# points tables (kept at the top of data/, where the content checks compare them
# with the generator's output) added under Objects/, is packed into
# Velox/velox1.dat by velox-pack; Sounds/ and Music/ stay loose files (the game
# reads them only from disk). Loose copies of packed files that an earlier
# assembly left behind are removed, since a loose file would override the
# archive. Velox.cfg is shipped only when the game directory has none, so a
# player's settings survive a rebuild.
file(MAKE_DIRECTORY ${GAME_DIR}/Velox)
set(staging ${GAME_DIR}/../pack-staging)
file(REMOVE_RECURSE ${staging})
file(COPY ${DATA_DIR}/Velox/ DESTINATION ${staging})
file(COPY ${DATA_DIR}/model_points.txt ${DATA_DIR}/gear_points.txt
     DESTINATION ${staging}/Objects)
execute_process(
    COMMAND ${PACK_TOOL} build ${staging} ${GAME_DIR}/Velox/velox1.dat
    RESULT_VARIABLE packed
    OUTPUT_QUIET)
if(NOT packed EQUAL 0)
    message(FATAL_ERROR "velox-pack could not build ${GAME_DIR}/Velox/velox1.dat")
endif()

file(GLOB_RECURSE data_files RELATIVE ${staging} ${staging}/*)
foreach(relative ${data_files})
    string(TOLOWER "${relative}" lower)
    if(lower MATCHES "^(sounds|music)/")
        get_filename_component(folder ${relative} DIRECTORY)
        file(COPY ${staging}/${relative} DESTINATION ${GAME_DIR}/Velox/${folder})
    elseif(EXISTS ${GAME_DIR}/Velox/${relative})
        file(REMOVE ${GAME_DIR}/Velox/${relative})
    endif()
endforeach()

file(REMOVE_RECURSE ${staging})

file(COPY ${DATA_DIR}/play.url DESTINATION ${GAME_DIR})
if(EXISTS ${DATA_DIR}/Velox.cfg AND NOT EXISTS ${GAME_DIR}/Velox.cfg)
    file(COPY ${DATA_DIR}/Velox.cfg DESTINATION ${GAME_DIR})
endif()
