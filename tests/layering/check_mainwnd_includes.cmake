# Fails when a file of the main window's library includes a header of src/talk, or of src/net
# anything but the signals, the log and the chat address: the window meets the connection only
# through MainWndClient.
file(GLOB files "${SOURCE_DIR}/mainwnd/*.h" "${SOURCE_DIR}/mainwnd/*.cpp")
set(strays "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"(net|talk)/")
  foreach(hit IN LISTS hits)
    if(NOT hit MATCHES "\"net/(sigslot|logging|jid)\\.h\"")
      list(APPEND strays "${file}: ${hit}")
    endif()
  endforeach()
endforeach()
if(strays)
  list(JOIN strays "\n" text)
  message(FATAL_ERROR "the main window includes connection headers:\n${text}")
endif()
