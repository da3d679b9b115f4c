// How a Lua error crosses a luabind-bound function. Our Lua raises errors as C++ exceptions of type
// lua_Exception, so the C++ frames of a bound function unwind with their destructors run; luabind
// catches every exception at the edge of the bound function and raises a Lua error from what its
// exception handlers push. InstallScriptErrorHandler adds the handler that pushes the original error
// value, so a script's pcall sees exactly the value raised below it (string or not).
//
// What still differs from an error that never met a bound function: the error is raised a second
// time at the bound function, so a message handler (xpcall) runs once more on the value it already
// handled, and a memory error arrives as an ordinary error with the text "not enough memory".
//
// Also here: the errors a script gets for a call that breaks the interface's rules, which name the
// script line that made the call, and the runtime's protected calls, which keep the Lua traceback
// of an error for the log.
#pragma once

#include <string>

struct lua_State;

// Call once, right after luabind::open.
void InstallScriptErrorHandler();

// Raises a Lua error whose text is the position of the innermost script line on the call stack
// ("main.lua:12: ") followed by `message`. Returns only formally, like lua_error.
int RaiseScriptError(lua_State* L, const std::string& message);

// lua_pcall(L, nargs, nresults, 0), except that an error's traceback is kept for
// WithScriptTraceback. The error value is left on top of the stack, as lua_pcall leaves it.
int CallScript(lua_State* L, int nargs, int nresults);

// `text`, then on the lines after it the traceback of the last error that escaped CallScript
// ("stack traceback:" and one line per call, the innermost first), when a function was running.
std::string WithScriptTraceback(const std::string& text);
