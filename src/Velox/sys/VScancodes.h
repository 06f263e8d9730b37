// Keyboard scan codes: SDL's physical key codes turned into the keyboard scan
// codes 0 .. 211 that the key-name table and the action file use (set-1 codes,
// 0x80 added for the extended keys: Enter on the keypad is 156, Up is 200).
//
// Rules: the table is by physical position, so a binding follows the key and
// not the letter printed on it. Keys that have no code in 0 .. 211 (the Windows
// keys, most media keys) give -1 and can never trigger an action; code 0
// ("undefined key") is never produced.
#pragma once

// Scan code of an SDL_Scancode value, or -1 when the key has none.
int VScancodeToKey(int sdl_scancode);
