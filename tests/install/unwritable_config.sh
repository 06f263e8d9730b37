# An installed game whose settings folder cannot be made (XDG_CONFIG_HOME under
# a plain file: not even root can write there) runs with its settings unsaved,
# says so in the trace, and writes nothing into its prefix instead.
source "$(dirname "$0")/helpers/installed_game.sh"
install_game
echo "not a folder" > "$home/file"
export XDG_CONFIG_HOME=$home/file/config

listing "$prefix" > "$work/prefix.before"
run_game "$prefix/bin/halcyra" "$work/trace.log"
grep -q "^can't create folder $home/file" "$work/trace.log" || fail "no trace of the folder"
grep -q "^Can't write file - $home/file/config/halcyra/Velox.cfg" "$work/trace.log" ||
    fail "no trace of the unsaved settings"
listing "$prefix" > "$work/prefix.after"
diff "$work/prefix.before" "$work/prefix.after" > "$work/prefix.log" ||
    fail "the game wrote into the prefix"
echo "unwritable settings folder: OK"
