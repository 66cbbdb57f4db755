# The page as released: dareve-VERSION.html, with its checksum in
# dareve-VERSION.html.sha256 ("HASH  NAME", as sha256sum -c reads it), as
# the packages have theirs.
#
#   cmake -DPAGE=dareve.html -DVERSION=1.4.0 -DOUTPUT_DIR=. -P release_page.cmake
set(name "dareve-${VERSION}.html")
configure_file("${PAGE}" "${OUTPUT_DIR}/${name}" COPYONLY)
file(SHA256 "${OUTPUT_DIR}/${name}" hash)
file(WRITE "${OUTPUT_DIR}/${name}.sha256" "${hash}  ${name}\n")
message(STATUS "The page as released: ${OUTPUT_DIR}/${name}")
