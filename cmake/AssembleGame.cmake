# cmake -DDATA_DIR=... -DGAME_DIR=... -P AssembleGame.cmake
# Copies the hand-written data into the game directory. Velox.cfg is shipped only
# when the game directory has none, so a player's settings survive a rebuild.
file(MAKE_DIRECTORY ${GAME_DIR}/Velox)
file(COPY ${DATA_DIR}/Velox/ DESTINATION ${GAME_DIR}/Velox)
file(COPY ${DATA_DIR}/play.url DESTINATION ${GAME_DIR})
if(EXISTS ${DATA_DIR}/Velox.cfg AND NOT EXISTS ${GAME_DIR}/Velox.cfg)
    file(COPY ${DATA_DIR}/Velox.cfg DESTINATION ${GAME_DIR})
endif()
