// The standard library functions through which scripts read the machine rather than the game:
// os.time, os.clock and os.date, and the random numbers of math.random and math.randomseed.
#ifndef TARNWICK_RECORDEDLIBRARY_H
#define TARNWICK_RECORDEDLIBRARY_H

struct lua_State;

// Replaces those functions, once the standard libraries are open, by ones whose every reading
// goes into the recording being made and comes from the recording being replayed.
void InstallRecordedLibrary(lua_State* L);

#endif
