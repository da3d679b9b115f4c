# libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer (clang only), one
# fuzz_<target> program each. tools/fuzz.sh configures a build with TARNWICK_FUZZ on and runs them
# on the seed corpora in tests/fuzz/<target>/. Each program compiles the units it drives itself,
# so that all of them carry the instrumentation.
set(TARNWICK_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TARNWICK_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(tarnwick_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${TARNWICK_FUZZ_DIR}/fuzz_${name}.cpp ${TARNWICK_FUZZ_DIR}/FuzzRefusal.cpp
                 ${PROJECT_SOURCE_DIR}/source/base/Base.cpp ${F_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${TARNWICK_FUZZ_DIR} ${PROJECT_SOURCE_DIR}/source
                             ${PROJECT_SOURCE_DIR}/support)
  target_compile_options(fuzz_${name} PRIVATE ${TARNWICK_FUZZ_FLAGS})
  target_link_options(fuzz_${name} PRIVATE ${TARNWICK_FUZZ_FLAGS})
  target_link_libraries(fuzz_${name} PRIVATE tarnwick_warnings ${F_LIBS})
  # The support units compiled in here name the version in crash reports.
  target_compile_definitions(fuzz_${name} PRIVATE TARNWICK_VERSION="${PROJECT_VERSION}")
  set_property(GLOBAL APPEND PROPERTY TARNWICK_FUZZ_TARGETS fuzz_${name})
endfunction()

file(GLOB TARNWICK_FUZZ_SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/support/*.cpp)

tarnwick_fuzz_target(image
  SOURCES
    ${PROJECT_SOURCE_DIR}/source/assets/InputStream.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/Image.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/BmpDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/GifDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/TgaDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/CpuFeatures.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/JpegDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/PngDecoder.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/PngFeed.cpp
    ${PROJECT_SOURCE_DIR}/source/assets/Adler32.cpp
  LIBS PNG::PNG PkgConfig::LIBDEFLATE JPEG::JPEG)
tarnwick_fuzz_target(kvdata SOURCES ${TARNWICK_FUZZ_SUPPORT_SOURCES} LIBS Boost::boost)
tarnwick_fuzz_target(flags SOURCES ${TARNWICK_FUZZ_SUPPORT_SOURCES} LIBS Boost::boost)
tarnwick_fuzz_target(stream SOURCES ${PROJECT_SOURCE_DIR}/source/assets/InputStream.cpp)
tarnwick_fuzz_target(convert SOURCES ${PROJECT_SOURCE_DIR}/source/base/Utils.cpp)
# The markup needs fonts, frames and a window: the whole game library, instrumented.
file(GLOB TARNWICK_FUZZ_GAME_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/source/*/*.cpp)
list(REMOVE_ITEM TARNWICK_FUZZ_GAME_SOURCES ${PROJECT_SOURCE_DIR}/source/base/Base.cpp)
tarnwick_fuzz_target(markup
  SOURCES ${TARNWICK_FUZZ_GAME_SOURCES}
  LIBS PkgConfig::SDL2 SDL2_mixer::SDL2_mixer-static PkgConfig::FREETYPE OpenGL::GL OpenGL::GLU PNG::PNG
       PkgConfig::LIBDEFLATE JPEG::JPEG Threads::Threads ${CMAKE_DL_LIBS})

get_property(TARNWICK_FUZZ_ALL GLOBAL PROPERTY TARNWICK_FUZZ_TARGETS)
add_custom_target(fuzz_targets DEPENDS ${TARNWICK_FUZZ_ALL})
