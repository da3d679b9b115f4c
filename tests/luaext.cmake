# The interpreter's extensions (continue, coroutines on native stacks) and the unchanged rest of
# Lua 5.1, run on build/tarnwick-lua.

set(LUAEXT_DIR ${CMAKE_CURRENT_SOURCE_DIR}/lua)
# (cmake takes the -D settings before -P)
set(LUAEXT_RUN_SCRIPT -P ${LUAEXT_DIR}/RunScript.cmake)

# name | script arguments after the interpreter | expected output
set(LUAEXT_SCRIPTS
  "continue|${LUAEXT_DIR}/continue.lua|continue: all cases passed"
  "coroutines|${LUAEXT_DIR}/coroutines.lua|coroutines: all cases passed"
  "unchanged|${LUAEXT_DIR}/unchanged.lua|unchanged: all cases passed"
  "coroutine_memory|${LUAEXT_DIR}/coroutine_memory.lua|coroutine memory: bounded"
  "coroutine_overflow|${LUAEXT_DIR}/coroutine_overflow.lua|coroutine overflow: all cases ended cleanly")
foreach(entry ${LUAEXT_SCRIPTS})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 script)
  list(GET fields 2 expect)
  add_test(NAME luaext.${name}
    COMMAND ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:tarnwick-lua>|${script}"
            -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} "-DEXPECT=${expect}" ${LUAEXT_RUN_SCRIPT})
endforeach()
set_tests_properties(luaext.coroutine_memory PROPERTIES TIMEOUT 600)

# Recursion that would need more than the process's own stack, under the usual 8 MiB limit (with
# none, the stack could grow far enough for the deepest case).
add_test(NAME luaext.main_stack
  COMMAND ${CMAKE_COMMAND}
    "-DCOMMAND=sh|-c|ulimit -s 8192 && exec \"$0\" \"$1\"|$<TARGET_FILE:tarnwick-lua>|${LUAEXT_DIR}/main_stack.lua"
    -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} "-DEXPECT=main stack: all cases passed" ${LUAEXT_RUN_SCRIPT})

# A stack that cannot be mapped is a memory error, under a limited address space.
add_test(NAME luaext.coroutine_nomem
  COMMAND ${CMAKE_COMMAND}
    "-DCOMMAND=sh|-c|ulimit -v 400000 && exec \"$0\" \"$1\"|$<TARGET_FILE:tarnwick-lua>|${LUAEXT_DIR}/coroutine_nomem.lua"
    -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR} "-DEXPECT=coroutine memory error: clean" ${LUAEXT_RUN_SCRIPT})

# Every program under test/ of the pristine Lua tarball, fed what it needs.
# name | arguments | standard input | expected output | 1 when it must fail
set(LUAEXT_CONFORMANCE
  "bisect|bisect.lua||after 20 steps, root is 1.3247179985046387 with error 9.5e-07|"
  "cf|cf.lua||F 104 106 108 109 111 113 115 117 118 120|"
  "echo|echo.lua^a^b||0\\techo.lua\\n1\\ta\\n2\\tb\\n|"
  "env|env.lua||^nil\\tluaext\\t|"
  "factorial|factorial.lua||16! = 20922789888000|"
  "fib|fib.lua||cached\\t24\\t46368\\t|"
  "fibfor|fibfor.lua||\\n610\\n987\\n$|"
  "globals|globals.lua|listing.txt|^foo\\t2\\*\\nprint\\t3\\n$|"
  "hello|hello.lua||^Hello world, from Lua 5.1!\\n$|"
  "life|life.lua||Life - generation 2000|"
  "luac|-e^arg = { [0] = 'luac.lua', '${TARNWICK_LUA_DIR}/test/hello.lua' }^-e^dofile('${TARNWICK_LUA_DIR}/test/luac.lua')^luac.out||^Hello world, from Lua 5.1!\\n$|"
  "printf|printf.lua||Hello luaext from Lua 5.1 on |"
  "readonly|readonly.lua||readonly.lua:12: cannot redefine global variable `y'|1"
  "sieve|-e^N=100^sieve.lua||\\n89\\n97\\n$|"
  "sort|sort.lua||after quicksort again\\n\\tApr,Aug,Dec,Feb,Jan,Jul,Jun,Mar,May,Nov,Oct,Sep|"
  "table|table.lua|table.txt|^\\nx: 1 2\\ny: 3\\n$|"
  "trace-calls|-ltrace-calls^hello.lua||1 >>>  hello.lua:3 call write \\[C\\]|"
  "trace-globals|-ltrace-globals^bisect.lua||bisect.lua:3: delta is now 1e-06 \\(was nil\\)|"
  "xd|xd.lua|table.txt|^00000000  78 20 31 0A 78 20 32 0A 79 20 33 0A              x 1.x 2.y 3.\\n$|")
foreach(entry ${LUAEXT_CONFORMANCE})
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 args)
  list(GET fields 2 input)
  list(GET fields 3 expect)
  list(GET fields 4 fail)
  string(REPLACE "^" "|" args "${args}")
  set(input_arg)
  if(input)
    set(input_arg -DINPUT=${LUAEXT_DIR}/conformance/${input})
  endif()
  set(workdir ${TARNWICK_LUA_DIR}/test)
  if(name STREQUAL "luac")
    set(workdir ${CMAKE_CURRENT_BINARY_DIR}/luac)  # it writes luac.out where it runs
  endif()
  add_test(NAME luaext.conformance.${name}
    COMMAND ${CMAKE_COMMAND} -E env USER=luaext
            ${CMAKE_COMMAND} "-DCOMMAND=$<TARGET_FILE:tarnwick-lua>|${args}" -DWORKDIR=${workdir}
            ${input_arg} "-DEXPECT=${expect}" -DEXPECT_FAIL=${fail} ${LUAEXT_RUN_SCRIPT})
endforeach()

# Yielding through a luabind-bound C++ function that calls back into Lua; what each side of a
# switch keeps.
tarnwick_test_program(luaext_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LuabindYield_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/CoroutineSwitch_test.cpp
  LIBS luabind lua51)
