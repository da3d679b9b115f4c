// The globals the game's scripts see: print, TriggerExit and the rest of the interface.
#ifndef TARNWICK_SCRIPTINTERFACE_H
#define TARNWICK_SCRIPTINTERFACE_H

#include <string>

#include "platform/Key.h"

struct lua_State;

// The keyboard key a script names: "arrow_left", "arrow_right", "arrow_up", "arrow_down",
// "enter", or any other name for the key of its first character. An empty name is fatal. In
// development mode, such a longer name is logged the first time it is used.
Key KeyFromId(const std::string& id);

// Between interpreters: stops the sounds PlaySound started and deletes the samples whose files
// changed since they were read, so that the next PlaySound of that name reads its file again.
void ForgetSounds();

// Replaces the global print with one that writes a log line.
void InstallPrint(lua_State* L);
// Registers the functions and classes with luabind; luabind::open has run.
void RegisterScriptInterface(lua_State* L);

#endif
