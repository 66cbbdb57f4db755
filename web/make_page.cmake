# Builds dareve.html: the page's template with the worker's script, the
# module (dareve.js) and the libraries' notices put in.
#
#   cmake -DMODULE=dareve.js -DSOURCE_DIR=. -DVERSION=1.4.0 -DOUTPUT=dareve.html -P make_page.cmake
file(READ "${SOURCE_DIR}/web/page.html" page)
file(READ "${SOURCE_DIR}/web/worker.js" worker)
file(READ "${MODULE}" module)
file(READ "${SOURCE_DIR}/packaging/notices.txt" notices)
# The scripts go into <script type="text/plain"> blocks, which end at the
# first "</script": neither may hold one.
foreach(script worker module)
  string(FIND "${${script}}" "</script" end_tag)
  if(NOT end_tag EQUAL -1)
    message(FATAL_ERROR "the ${script} script holds </script, which would end its block")
  endif()
endforeach()
string(REPLACE "&" "&amp;" notices "${notices}")
string(REPLACE "<" "&lt;" notices "${notices}")
string(REPLACE ">" "&gt;" notices "${notices}")
string(REPLACE "<!--worker-->" "${worker}" page "${page}")
string(REPLACE "<!--notices-->" "${notices}" page "${page}")
string(REPLACE "<!--version-->" "${VERSION}" page "${page}")
# The module last: nothing in it is taken for a placeholder.
string(REPLACE "<!--module-->" "${module}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
