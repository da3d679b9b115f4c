// How a Lua error crosses a luabind-bound function. Our Lua raises errors as C++ exceptions of type
// lua_Exception, so the C++ frames of a bound function unwind with their destructors run; luabind
// catches every exception at the edge of the bound function and raises a Lua error from what its
// exception handlers push. InstallScriptErrorHandler adds the handler that pushes the original error
// value, so a script's pcall sees exactly the value raised below it (string or not).
//
// What still differs from an error that never met a bound function: the error is raised a second
// time at the bound function, so a message handler (xpcall) runs once more on the value it already
// handled, and a memory error arrives as an ordinary error with the text "not enough memory".
#pragma once

// Call once, right after luabind::open.
void InstallScriptErrorHandler();
