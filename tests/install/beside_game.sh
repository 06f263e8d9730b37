# A game run from a writable folder of its own (the built game directory, a copy
# unpacked anywhere) keeps its settings beside itself and leaves the XDG
# folders alone.
source "$(dirname "$0")/helpers/installed_game.sh"
game=$work/game
mkdir -p "$game"
cp "$build/game/halcyra" "$build/game/play.url" "$game/"
ln -s "$build/game/Velox" "$game/Velox"

run_game "$game/halcyra" "$work/trace.log"
grep -qx 'user files: beside the game' "$work/trace.log" || fail "the folders were not chosen"
grep -q '^ScreenWidth ' "$game/Velox.cfg" || fail "no Velox.cfg beside the game"
[ -z "$(ls -A "$home")" ] || fail "the game wrote into the home folder: $(find "$home")"
[ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote into the working directory"
echo "game beside its files: OK"
