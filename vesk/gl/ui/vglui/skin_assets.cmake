# The UI skin: the SVG sources in assets/skin/svg (written by assets/skin/make_skin_svgs.py) are rendered with
# rsvg-convert into the build tree's skin folder, products/skin. The server finds it as <program>/../skin/
# (its skins folder unless VESK_SKINS_DIR says otherwise); the tests get its path as VESK_SKIN_BUILD_DIR.
find_program(VESK_RSVG_CONVERT rsvg-convert)
if(NOT VESK_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the UI skin: run scripts/setup.sh")
endif()

set(VESK_SKIN_SVG_DIR ${PROJECT_SOURCE_DIR}/assets/skin/svg)
set(VESK_SKIN_OUTPUT_DIR ${CMAKE_BINARY_DIR}/products/skin)
file(GLOB vesk_skin_svgs CONFIGURE_DEPENDS ${VESK_SKIN_SVG_DIR}/*.svg)
set(vesk_skin_pngs "")
foreach(svg IN LISTS vesk_skin_svgs)
  get_filename_component(stem ${svg} NAME_WE)
  set(png ${VESK_SKIN_OUTPUT_DIR}/${stem}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VESK_SKIN_OUTPUT_DIR}
    COMMAND ${VESK_RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering skin picture ${stem}.png"
    VERBATIM)
  list(APPEND vesk_skin_pngs ${png})
endforeach()
add_custom_target(vesk_vglui_skin ALL DEPENDS ${vesk_skin_pngs})
add_dependencies(vesk_vglui vesk_vglui_skin)
target_compile_definitions(vesk_vglui INTERFACE VESK_SKIN_BUILD_DIR="${VESK_SKIN_OUTPUT_DIR}")

