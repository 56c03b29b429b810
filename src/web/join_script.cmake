# Joins the page's script files into the one script the module runs first:
# one function's body, so that the files share their constants and state and
# leave the page's global scope alone.
#   cmake -DOUTPUT=page.js -DPARTS="a.js;b.js" -P join_script.cmake
set(joined "'use strict';\n\n(function () {\n")
foreach(part IN LISTS PARTS)
  file(READ ${part} text)
  get_filename_component(name ${part} NAME)
  string(APPEND joined "// ---- ${name}\n${text}\n")
endforeach()
string(APPEND joined "})();\n")
file(WRITE ${OUTPUT} "${joined}")
