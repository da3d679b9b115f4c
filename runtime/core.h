// The game runtime's driver: start-up in its fixed order, the main loop that hands the scripts
// the elapsed milliseconds through loop_wrap (and in development mode reloads them when they
// change), and shutdown.
#ifndef TARNWICK_CORE_H
#define TARNWICK_CORE_H

#include <string>

struct lua_State;

extern lua_State* gLua;

// Returns only after a normal end of the main loop; every failure ends the process, except a
// script error in development mode, which the window shows until a saved script reloads the game.
void RunGame(const char* title, int width, int height, int argc, char** argv);

// Every finished log line: to standard output (our debugger channel) and the crash history.
void DebugLogSink(const std::string& line);

// The text of the error value on top of the stack, also for values that are not strings.
std::string ScriptErrorText(lua_State* L);

#endif
