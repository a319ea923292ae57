# Writes the menu file in the form the setup tool reads, ANSI text: CP950 with CR LF line ends,
# from its UTF-8 source (which editors can keep).
#   cmake -DSRC=<ZELMenu.utf8.txt> -DOUT=<ZELMenu.txt> -P ZELMenu.cmake
if(NOT SRC OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DSRC=<source> -DOUT=<menu file> -P ZELMenu.cmake")
endif()
file(READ "${SRC}" _text)
string(REPLACE "\r\n" "\n" _text "${_text}")
string(REPLACE "\n" "\r\n" _text "${_text}")
file(WRITE "${OUT}.utf8" "${_text}")
execute_process(COMMAND iconv -f UTF-8 -t CP950 "${OUT}.utf8"
                OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE _rc ERROR_VARIABLE _err)
file(REMOVE "${OUT}.utf8")
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "${SRC} cannot be written in CP950: ${_err}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
