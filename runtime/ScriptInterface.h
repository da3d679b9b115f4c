// The globals the game's scripts see: print, TriggerExit and the rest of the interface.
#ifndef TARNWICK_SCRIPTINTERFACE_H
#define TARNWICK_SCRIPTINTERFACE_H

struct lua_State;

// Replaces the global print with one that writes a log line.
void InstallPrint(lua_State* L);
// Registers the functions and classes with luabind; luabind::open has run.
void RegisterScriptInterface(lua_State* L);

#endif
