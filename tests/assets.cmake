# Streams, images and their decoders, textures and drawing, fonts; the asset tool.
tarnwick_test_program(assets_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/InputStream_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Image_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageFixtures.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/GlFixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/OpenGl_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Font_test.cpp
  LIBS tarnwick_game tarnwick_gamerun OpenGL::GL
  DISCOVER PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;TARNWICK_UNATTENDED=1")
target_include_directories(assets_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(assets_tests PRIVATE TARNWICK_IMAGE_TOOL="$<TARGET_FILE:tarnwick-image>")
add_dependencies(assets_tests tarnwick-image)

# Hostile inputs and the PNG decoder's own cases run against the decoders built with
# AddressSanitizer, so that a read or write outside any buffer fails the test instead of passing
# unnoticed.
tarnwick_test_program(assets_asan_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageHostile_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PngDecoder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ImageFixtures.cpp
    ${PROJECT_SOURCE_DIR}/source/Base.cpp
    ${PROJECT_SOURCE_DIR}/source/InputStream.cpp
    ${PROJECT_SOURCE_DIR}/source/Image.cpp
    ${PROJECT_SOURCE_DIR}/source/BmpDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/GifDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/TgaDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/CpuFeatures.cpp
    ${PROJECT_SOURCE_DIR}/source/JpegDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/PngDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/Adler32.cpp
  LIBS tarnwick_gamerun PNG::PNG JPEG::JPEG
  DISCOVER PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:max_allocation_size_mb=1024")
target_include_directories(assets_asan_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/source)
target_compile_options(assets_asan_tests PRIVATE -fsanitize=address -fno-omit-frame-pointer)
target_link_options(assets_asan_tests PRIVATE -fsanitize=address)
