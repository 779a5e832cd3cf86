# The rack player's art, drawn at build time by mkskin (no image files in the repository):
#   tumbel_generate_skin_source(VAR LANGUAGE lang SYMBOL sym [STYLE style])
#       sets VAR to a generated C++ source embedding the skin image of one language (bitmap 132,
#       style base unless given) as std::span<const std::uint8_t> tumbel::res::sym()
#   tumbel_generate_icon(VAR SIZE n [SYMBOL sym] [OUTPUT path])
#       sets VAR to the program icon, n x n pixels: a PNG file, or with SYMBOL a C++ source
#       embedding it as tumbel::res::sym()
#   target tumbel-skins (built by default)
#       the extra skins as bitmap files in the program directory, where the skin menu lists them
# Generated files land in the calling directory's build tree.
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
  ${TUMBEL_ART_DIR}/skin_words.cpp
  ${TUMBEL_ART_DIR}/../../skin_layout.cpp)
# The player's own layout table: the art is drawn to exactly the rectangles the player copies.
target_include_directories(mkskin PRIVATE ${TUMBEL_ART_DIR}/../..)
target_link_libraries(mkskin PRIVATE platform Qt6::Gui)

# How the generator is run; a macro, not a variable, because the functions below are called from
# other directories, which do not see this file's variables. Sanitizer builds must not fail the
# build on the generator's own leaks at exit.
macro(tumbel_mkskin_command var)
  set(${var} ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:mkskin>)
endmacro()

function(tumbel_generate_skin_source var)
  cmake_parse_arguments(S "" "LANGUAGE;SYMBOL;STYLE" "" ${ARGN})
  if(NOT S_LANGUAGE OR NOT S_SYMBOL)
    message(FATAL_ERROR "tumbel_generate_skin_source: LANGUAGE and SYMBOL are required")
  endif()
  if(NOT S_STYLE)
    set(S_STYLE base)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/skin_${S_STYLE}_${S_LANGUAGE}_${S_SYMBOL}.cpp)
  tumbel_mkskin_command(mkskin)
  add_custom_command(OUTPUT ${out}
    COMMAND ${mkskin} --style ${S_STYLE} --language ${S_LANGUAGE} --source ${out} --symbol ${S_SYMBOL}
    DEPENDS mkskin
    COMMENT "Drawing the ${S_STYLE} skin (${S_LANGUAGE})")
  set(${var} ${out} PARENT_SCOPE)
endfunction()

function(tumbel_generate_icon var)
  cmake_parse_arguments(I "" "SIZE;SYMBOL;OUTPUT" "" ${ARGN})
  if(NOT I_SIZE)
    message(FATAL_ERROR "tumbel_generate_icon: SIZE is required")
  endif()
  tumbel_mkskin_command(mkskin)
  if(I_OUTPUT)
    set(out ${I_OUTPUT})
  elseif(I_SYMBOL)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/icon_${I_SIZE}_${I_SYMBOL}.cpp)
  else()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/tumbel-${I_SIZE}.png)
  endif()
  if(I_SYMBOL)
    set(args --icon-source ${out} --symbol ${I_SYMBOL} --size ${I_SIZE})
  else()
    set(args --icon ${out} --size ${I_SIZE})
  endif()
  get_filename_component(folder ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${mkskin} ${args}
    DEPENDS mkskin
    COMMENT "Drawing the ${I_SIZE} x ${I_SIZE} program icon")
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# The extra skins, style:file title; the file title is the name the skin menu shows.
set(TUMBEL_EXTRA_SKINS midnight:Midnight champagne:Champagne)
set(tumbel_skin_files)
tumbel_mkskin_command(mkskin)
foreach(entry ${TUMBEL_EXTRA_SKINS})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 style)
  list(GET parts 1 title)
  set(file ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${title}.bmp)
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${mkskin} --style ${style} --language en --bmp ${file}
    DEPENDS mkskin
    COMMENT "Drawing the skin ${title}.bmp")
  list(APPEND tumbel_skin_files ${file})
endforeach()
add_custom_target(tumbel-skins ALL DEPENDS ${tumbel_skin_files})
install(FILES ${tumbel_skin_files} DESTINATION ${OSTREL_INSTALL_PKGDATADIR}/skins)
