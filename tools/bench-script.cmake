# Script call cost: cmake --build build --target bench_script_calls && build/bench_script_calls
add_executable(bench_script_calls EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/script_calls.cpp
  ${PROJECT_SOURCE_DIR}/runtime/ScriptErrors.cpp)
target_include_directories(bench_script_calls PRIVATE ${PROJECT_SOURCE_DIR}/runtime)
target_link_libraries(bench_script_calls PRIVATE tarnwick_warnings luabind lua51)
