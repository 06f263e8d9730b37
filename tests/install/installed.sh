# `cmake --install` into a temporary prefix gives a complete game: it runs from
# another working directory, is left through its main menu as a player leaves
# it, keeps its settings in the XDG folders (the shipped settings and keys
# copied there at the first start, the player's settings read back at the next)
# and writes nothing into the prefix or the working directory.
source "$(dirname "$0")/helpers/installed_game.sh"
install_game

for file in bin/halcyra share/halcyra/play.url share/halcyra/Velox.cfg \
    share/halcyra/Velox/velox1.dat share/applications/halcyra.desktop share/man/man6/halcyra.6; do
    [ -s "$prefix/$file" ] || fail "not installed: $file"
done
[ -n "$(ls "$prefix/share/halcyra/Velox/Sounds")" ] || fail "no sounds installed"
for size in 16 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/halcyra.png
    identify -format '%wx%h' "$icon" 2>/dev/null | grep -qx "${size}x${size}" ||
        fail "no ${size}x${size} icon"
done
desktop-file-validate "$prefix/share/applications/halcyra.desktop" > "$work/desktop.log" 2>&1 ||
    fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=halcyra' "$prefix/share/applications/halcyra.desktop" || fail "desktop entry Exec"

# --help says what the game is and where its files live, and starts nothing.
(cd "$elsewhere" && "$prefix/bin/halcyra" --help > "$work/help.log") || fail "--help failed"
grep -q 'space shooter' "$work/help.log" || fail "--help does not say what the game is"
grep -q 'XDG_CONFIG_HOME/halcyra/Velox.cfg' "$work/help.log" || fail "--help: settings"
grep -q 'XDG_DATA_HOME/halcyra/records.dat' "$work/help.log" || fail "--help: records"
MANWIDTH=80 man -l "$prefix/share/man/man6/halcyra.6" 2>/dev/null | grep -q 'halcyra/Velox.cfg' ||
    fail "the manual page does not name the settings file"

listing "$prefix" > "$work/prefix.before"
run_game "$prefix/bin/halcyra" "$work/first.log" menu
[ -s "$config/Velox.cfg" ] || fail "no $config/Velox.cfg"
[ -s "$config/Velox.act" ] || fail "the keys were not copied to $config"
[ -s "$XDG_DATA_HOME/halcyra/records.dat" ] || fail "no records.dat in $XDG_DATA_HOME/halcyra"
grep -q "^user files: settings in $config/" "$work/first.log" || fail "no trace of the user folders"
grep -q 'Velox.cfg copied to' "$work/first.log" || fail "the shipped settings were not copied"

# The player's settings are what the next start reads (the file is written
# back from the settings in use at the exit).
sed -i 's/^MusicVolume .*/MusicVolume 0.20/' "$config/Velox.cfg"
run_game "$prefix/bin/halcyra" "$work/second.log" menu
grep -qx 'MusicVolume 0.20' "$config/Velox.cfg" || fail "the player's settings were not used"
grep -q 'copied to' "$work/second.log" && fail "the player's files were replaced"

listing "$prefix" > "$work/prefix.after"
diff "$work/prefix.before" "$work/prefix.after" > "$work/prefix.log" ||
    fail "the game wrote into the prefix"
[ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote into the working directory"
grep -q "\.tmp" <(find "$home") && fail "a temporary file was left behind"
echo "installed game: OK"
