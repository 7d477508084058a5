# The web page: the virtual PC and the show compiled to WebAssembly with the browser's front end
# (src/host/web), and the page around them in build/web/ (or KORVADIN_WEB_DIR).
set(KORVADIN_WEB_DIR ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page is written")

# The native front ends' shared parts that the page reuses; SDL, libpng and the terminal stay out.
set(WEB_HOST_SOURCES
  number_text.cpp session/file_outputs.cpp session/inputs.cpp session/key_script.cpp
  session/session.cpp session/stop_signals.cpp session/video_output.cpp show/cards_from_setup.cpp show/options.cpp
  show/session.cpp show/song_check.cpp play/module_file.cpp media/output_file.cpp media/video_container.cpp
  media/video_recorder.cpp media/wav_writer.cpp)
list(TRANSFORM WEB_HOST_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/host/)
korvadin_sources(WEB_SOURCES src/host/web)

add_executable(korvadin_web ${WEB_HOST_SOURCES} ${WEB_SOURCES})
set_target_properties(korvadin_web PROPERTIES OUTPUT_NAME korvadin SUFFIX .js)
target_include_directories(korvadin_web SYSTEM PRIVATE /usr/include/stb)
target_compile_definitions(korvadin_web PRIVATE KORVADIN_VERSION="${PROJECT_VERSION}")
target_link_libraries(korvadin_web PRIVATE korvadin_show korvadin_machine)
target_link_options(korvadin_web PRIVATE
  # The show's program stops for the browser in the middle of its run (Asyncify).
  -fexceptions -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createKorvadin -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_korvadin_key,_korvadin_stop,_korvadin_prepare_song
  -sEXPORTED_RUNTIME_METHODS=FS,lengthBytesUTF8,stringToUTF8,UTF8ToString)

# The page: its files as written, the WebAssembly and the data files packed with gzip (the
# page unpacks them), so that a plain static server sends little.
file(GLOB PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/page/*)
set(PAGE_OUTPUTS ${KORVADIN_WEB_DIR}/korvadin.js ${KORVADIN_WEB_DIR}/korvadin.wasm.gz)
add_custom_command(
  OUTPUT ${PAGE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVADIN_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:korvadin_web> ${KORVADIN_WEB_DIR}/korvadin.js
  COMMAND sh -c "gzip -9 -n -c $<TARGET_FILE_DIR:korvadin_web>/korvadin.wasm > ${KORVADIN_WEB_DIR}/korvadin.wasm.gz"
  DEPENDS korvadin_web
  VERBATIM
  COMMENT "Packing the page's WebAssembly")
foreach(page_file ${PAGE_FILES})
  get_filename_component(name ${page_file} NAME)
  add_custom_command(
    OUTPUT ${KORVADIN_WEB_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${page_file} ${KORVADIN_WEB_DIR}/${name}
    DEPENDS ${page_file})
  list(APPEND PAGE_OUTPUTS ${KORVADIN_WEB_DIR}/${name})
endforeach()
foreach(data_file korvadin.000 korvadin.001 korvadin.002)
  add_custom_command(
    OUTPUT ${KORVADIN_WEB_DIR}/${data_file}.gz
    COMMAND sh -c "gzip -9 -n -c ${DATA_DIR}/${data_file} > ${KORVADIN_WEB_DIR}/${data_file}.gz"
    DEPENDS ${DATA_DIR}/${data_file}
    VERBATIM)
  list(APPEND PAGE_OUTPUTS ${KORVADIN_WEB_DIR}/${data_file}.gz)
endforeach()
add_custom_target(korvadin_page ALL DEPENDS ${PAGE_OUTPUTS})
