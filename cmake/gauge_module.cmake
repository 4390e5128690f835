# add_gauge_module(<Gauge> <sources>...)
# Natively: <Gauge>.so, exporting only Linkage and ImportTable.
# For the simulator: <Gauge>.gau, a PE32 DLL exporting Linkage @1 and ImportTable @2 as
# data, with the module's version resource and bitmaps from resources/<Gauge>/.
set(GAUGE_TEMPLATE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_gauge_module gauge)
  add_library(${gauge} MODULE ${ARGN} $<TARGET_OBJECTS:frame>)
  target_link_libraries(${gauge} PRIVATE frame_headers)
  set_target_properties(${gauge} PROPERTIES PREFIX "" OUTPUT_NAME ${gauge}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/gauges)
  if(WIN32)
    set(GAUGE ${gauge})
    set(GAUGE_BITMAPS "")
    set(bitmap_dir ${PROJECT_SOURCE_DIR}/resources/${gauge})
    file(GLOB bitmaps CONFIGURE_DEPENDS ${bitmap_dir}/*.bmp)
    list(SORT bitmaps)
    foreach(bitmap ${bitmaps})
      get_filename_component(id ${bitmap} NAME_WE)
      string(APPEND GAUGE_BITMAPS "${id} BITMAP \"${bitmap}\"\n")
    endforeach()
    set(generated ${CMAKE_BINARY_DIR}/generated/${gauge})
    configure_file(${GAUGE_TEMPLATE_DIR}/module.def.in ${generated}/${gauge}.def @ONLY)
    configure_file(${GAUGE_TEMPLATE_DIR}/module.rc.in ${generated}/${gauge}.rc @ONLY)
    target_sources(${gauge} PRIVATE ${generated}/${gauge}.def ${generated}/${gauge}.rc)
    # windres reports no dependencies: without these a redrawn bitmap would not reach the .gau.
    set_source_files_properties(${generated}/${gauge}.rc PROPERTIES OBJECT_DEPENDS "${bitmaps}")
    set_target_properties(${gauge} PROPERTIES SUFFIX ".gau")
    # Stripped: what ships carries no symbols or debug sections of the runtime it links in.
    target_link_options(${gauge} PRIVATE -s -Wl,--no-insert-timestamp)
  else()
    set_target_properties(${gauge} PROPERTIES SUFFIX ".so")
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_MODULES ${gauge})
endfunction()
