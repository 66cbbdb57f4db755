# The web page: dareve compiled to WebAssembly by emscripten, into
# dareve.js (the module, its WebAssembly inside), then built with the
# page's template and its worker into dareve.html, one file that works
# from disk and from any host, offline.
# A page's WebAssembly memory can grow to 4 GiB in today's browsers, but
# not every machine that opens the page has that to spare: past this, a
# conversion fails with a message instead of taking the tab down.
set(DAREVE_WEB_MEMORY 2147483648 CACHE STRING "The most memory the page's program may take, in bytes")
target_sources(dareve PRIVATE src/driver/web_status.cc)
target_link_options(dareve PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createDareve -sENVIRONMENT=worker,node
  -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=${DAREVE_WEB_MEMORY}
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lworkerfs.js
  -sEXPORTED_FUNCTIONS=_main,_dareve_post_formats -sEXPORTED_RUNTIME_METHODS=callMain,FS,WORKERFS
  --pre-js ${PROJECT_SOURCE_DIR}/web/pre.js)
set_property(TARGET dareve APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/pre.js)

set(page_sources ${PROJECT_SOURCE_DIR}/web/page.html ${PROJECT_SOURCE_DIR}/web/worker.js
    ${PROJECT_SOURCE_DIR}/packaging/notices.txt ${PROJECT_SOURCE_DIR}/web/make_page.cmake)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/dareve.html
  COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:dareve> -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DVERSION=${PROJECT_VERSION} -DOUTPUT=${PROJECT_BINARY_DIR}/dareve.html
    -P ${PROJECT_SOURCE_DIR}/web/make_page.cmake
  DEPENDS dareve ${page_sources}
  COMMENT "Building the page dareve.html")
add_custom_target(dareve_page ALL DEPENDS ${PROJECT_BINARY_DIR}/dareve.html)

# The page as released, beside the zip and the installer:
# cmake --build build-web --target release_page
add_custom_target(release_page
  COMMAND ${CMAKE_COMMAND} -DPAGE=${PROJECT_BINARY_DIR}/dareve.html -DVERSION=${PROJECT_VERSION}
    -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/web/release_page.cmake
  DEPENDS dareve_page)
