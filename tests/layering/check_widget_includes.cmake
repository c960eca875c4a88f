# Fails when a file of the widget folders, a control or toast host of the notifications, or a
# chat window file includes a header of src/net or src/talk. With -DFOLDERS=<a;b> and
# -DFORBIDDEN=<x|y> it checks those folders for includes of those layers instead.
if(DEFINED FOLDERS)
  set(widget_folders ${FOLDERS})
  set(widget_globs "")
else()
  set(widget_folders ctrls skin skin/bind)
  set(widget_globs "${SOURCE_DIR}/notify/*_ctrl.*" "${SOURCE_DIR}/notify/*_host*"
    "${SOURCE_DIR}/notify/face_select_with_reply_sig.*"
    "${SOURCE_DIR}/chat/chat_window*" "${SOURCE_DIR}/chat/chat_dock_window*"
    "${SOURCE_DIR}/chat/chat_format_bar.*" "${SOURCE_DIR}/chat/buddy_item_muc.*"
    "${SOURCE_DIR}/chat/tiny_bar.*" "${SOURCE_DIR}/chat/my_tiny_bar.*"
    "${SOURCE_DIR}/chat/my_drop_list.*"
    "${SOURCE_DIR}/chat/rect_frame.*" "${SOURCE_DIR}/chat/muc_list_splitter.*"
    "${SOURCE_DIR}/chat/mixed_label.*" "${SOURCE_DIR}/chat/signature_edit.*"
    "${SOURCE_DIR}/chat/flashing_window.*" "${SOURCE_DIR}/chat/disable_panel.*"
    "${SOURCE_DIR}/chat/static_bar.*" "${SOURCE_DIR}/chat/dragable_tabs_ctrl.*")
endif()
if(NOT DEFINED FORBIDDEN)
  set(FORBIDDEN "net|talk")
endif()
set(strays "")
foreach(folder IN LISTS widget_folders)
  list(APPEND widget_globs "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
endforeach()
foreach(pattern IN LISTS widget_globs)
  file(GLOB files "${pattern}")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${FORBIDDEN})/")
    if(hits)
      list(APPEND strays "${file}: ${hits}")
    endif()
  endforeach()
endforeach()
if(strays)
  list(JOIN strays "\n" text)
  message(FATAL_ERROR "code includes headers of a layer it must not reach:\n${text}")
endif()
