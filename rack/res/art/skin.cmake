# The rack player's art, drawn at build time by mkskin (no image files in the repository):
#   tumbel_generate_skin_source(OUT_CPP LANGUAGE lang SYMBOL sym [STYLE style])
#       a C++ source embedding the skin image (bitmap 132) of one language as
#       std::span<const std::uint8_t> tumbel::res::sym()
#   tumbel_generate_icon(OUT_PNG SIZE n)
#       the program icon, n x n pixels
#   target tumbel-skins
#       the extra skins as bitmap files in the program directory, where the skin menu lists them
# Relative output paths are taken in the calling directory's build tree.
set(TUMBEL_ART_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(mkskin
  ${TUMBEL_ART_DIR}/mkskin.cpp
  ${TUMBEL_ART_DIR}/skin_image.cpp
  ${TUMBEL_ART_DIR}/panel_painter.cpp
  ${TUMBEL_ART_DIR}/sprite_painter.cpp
  ${TUMBEL_ART_DIR}/icon_painter.cpp
  ${TUMBEL_ART_DIR}/key_glyphs.cpp
  ${TUMBEL_ART_DIR}/pixel_font.cpp
  ${TUMBEL_ART_DIR}/skin_style.cpp
  ${TUMBEL_ART_DIR}/skin_words.cpp)
target_link_libraries(mkskin PRIVATE platform Qt6::Gui)

# How the generator is run; a macro, not a variable, because the functions below are called from
# other directories, which do not see this file's variables. Sanitizer builds must not fail the
# build on the generator's own leaks at exit.
macro(tumbel_mkskin_command var)
  set(${var} ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:mkskin>)
endmacro()

function(tumbel_art_output out var)
  if(IS_ABSOLUTE ${out})
    set(${var} ${out} PARENT_SCOPE)
  else()
    set(${var} ${CMAKE_CURRENT_BINARY_DIR}/${out} PARENT_SCOPE)
  endif()
endfunction()

function(tumbel_generate_skin_source out_cpp)
  cmake_parse_arguments(S "" "LANGUAGE;SYMBOL;STYLE" "" ${ARGN})
  if(NOT S_LANGUAGE OR NOT S_SYMBOL)
    message(FATAL_ERROR "tumbel_generate_skin_source: LANGUAGE and SYMBOL are required")
  endif()
  if(NOT S_STYLE)
    set(S_STYLE base)
  endif()
  tumbel_art_output(${out_cpp} out)
  tumbel_mkskin_command(TUMBEL_MKSKIN)
  add_custom_command(OUTPUT ${out}
    COMMAND ${TUMBEL_MKSKIN} --style ${S_STYLE} --language ${S_LANGUAGE} --source ${out} --symbol ${S_SYMBOL}
    DEPENDS mkskin
    COMMENT "Drawing the ${S_STYLE} skin (${S_LANGUAGE})")
endfunction()

function(tumbel_generate_icon out_png)
  cmake_parse_arguments(I "" "SIZE" "" ${ARGN})
  if(NOT I_SIZE)
    message(FATAL_ERROR "tumbel_generate_icon: SIZE is required")
  endif()
  tumbel_art_output(${out_png} out)
  tumbel_mkskin_command(TUMBEL_MKSKIN)
  add_custom_command(OUTPUT ${out}
    COMMAND ${TUMBEL_MKSKIN} --icon ${out} --size ${I_SIZE}
    DEPENDS mkskin
    COMMENT "Drawing the ${I_SIZE} x ${I_SIZE} program icon")
endfunction()

# The extra skins; the file title is the name the skin menu shows.
set(TUMBEL_EXTRA_SKINS midnight:Midnight champagne:Champagne)
set(tumbel_skin_files)
tumbel_mkskin_command(TUMBEL_MKSKIN)
foreach(entry ${TUMBEL_EXTRA_SKINS})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 style)
  list(GET parts 1 title)
  set(file ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${title}.bmp)
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${TUMBEL_MKSKIN} --style ${style} --language en --bmp ${file}
    DEPENDS mkskin
    COMMENT "Drawing the skin ${title}.bmp")
  list(APPEND tumbel_skin_files ${file})
endforeach()
add_custom_target(tumbel-skins ALL DEPENDS ${tumbel_skin_files})
