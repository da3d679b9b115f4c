# The image decoding and font atlas benchmark, built only on request (bench_images).
add_executable(bench_images EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/bench/image_decode.cpp)
target_link_libraries(bench_images PRIVATE tarnwick_warnings tarnwick_game)
