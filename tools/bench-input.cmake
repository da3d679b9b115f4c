# cmake --build build --target bench_input_latency (needs an X server to run). The bare SDL loop
# it compares against uses SDL and GL directly.
find_package(X11 REQUIRED)
add_executable(bench_input_latency EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/input_latency.cpp)
target_link_libraries(bench_input_latency PRIVATE tarnwick_warnings tarnwick_game PkgConfig::SDL2 OpenGL::GL
  X11::X11)
