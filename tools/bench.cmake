# Benchmarks, built on request only: cmake --build build --target bench_layout
add_executable(bench_layout EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/layout_bench.cpp)
target_link_libraries(bench_layout PRIVATE tarnwick_warnings tarnwick_game)

# cmake --build build --target bench_sleep
add_executable(bench_sleep EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/sleep_bench.cpp)
target_link_libraries(bench_sleep PRIVATE tarnwick_warnings tarnwick_game)

# SDL_VIDEODRIVER=offscreen build/bench_text_layout (after --target bench_text_layout)
add_executable(bench_text_layout EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/text_layout_bench.cpp)
target_link_libraries(bench_text_layout PRIVATE tarnwick_warnings tarnwick_game)
