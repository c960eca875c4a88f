# Unity builds: a folder's sources compile in batches, each batch one translation unit that
# includes its sources in turn. The Qt, standard and test headers are then parsed, and their
# inline code compiled, once per batch instead of once per file, which halves the build. A
# source that cannot share a batch compiles alone:
# - one that includes X11's headers (found by itself): their macros (None, Status, Bool) break
#   the Qt headers of the files after it;
# - one listed in ZARN_UNITY_ALONE: it defines in its anonymous namespace a name that an
#   earlier source of its folder defines too. A build error "redefinition of ..." in a
#   "unity_N_cxx.cxx" names the second file: list it here, or give one of the two a name of
#   its own.
# A source still includes every header it uses: in a batch it would also build on one that an
# earlier source included, until a new file moves the batch's edges. -DZARN_UNITY_BUILD=OFF
# compiles every source alone, as an editor's checks do.
set(ZARN_UNITY_BATCH_SIZE 8)

set(ZARN_UNITY_ALONE
  src/app/client_menus.cpp
  src/app/instance_window.cpp
  src/base/image_routines.cpp
  src/chat/chat_window.cpp
  src/chat/chat_window_members.cpp
  src/chat/history_window.cpp
  src/chatmsg/oldsql/sqlite2_pager.cpp
  src/contacts/organ_items.cpp
  src/contacts/person_commands.cpp
  src/mainwnd/main_panel.cpp
  src/mainwnd/main_panel_bottom.cpp
  src/mainwnd/main_panel_feeds.cpp
  src/mainwnd/main_window.cpp
  src/notify/buddy_chat_message_ctrl.cpp
  src/notify/feed_text_toast_ctrl.cpp
  src/ui/utf16.cpp
  tests/app/client_organization_test.cpp
  tests/app/note_pad_window_test.cpp
  tests/chat/chat_group_test.cpp
  tests/chat/chat_session_test.cpp
  tests/chat/chat_tab_drag_test.cpp
  tests/chat/chat_window_members_test.cpp
  tests/chat/chat_window_screens_test.cpp
  tests/chat/chat_window_test.cpp
  tests/chatmsg/oldsql/sqlite2_database_test.cpp
  tests/ctrls/user_image_test.cpp
  tests/db/page_cipher_test.cpp
  tests/mainwnd/login_url_test.cpp
  tests/mainwnd/main_panel_screens_test.cpp
  tests/net/thread_test.cpp
  tests/net/xmpp_stream_parser_test.cpp
  tests/skin/bind/default_skin_screen_test.cpp
  tests/storage/data_manager_db_test.cpp
  tests/storage/history_test.cpp
  tests/talk/muc_listener_tasks_test.cpp
  tests/talk/presence_out_task_test.cpp
  tests/talk/talk_thread_requests_test.cpp
  tests/talk/vcard_out_task_test.cpp
)

# zarn_unity_build(<target> <sources...>): batches the target's sources when unity builds are on.
function(zarn_unity_build target)
  if(NOT ZARN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${ZARN_UNITY_BATCH_SIZE})
  # GCC takes a source included by a batch for a header, and a class of it whose member is of a
  # type of the source's anonymous namespace (a private Impl with its deleters) for one that
  # every includer would define apart. Each source is still its only includer.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" x11 REGEX "^#include <X11/")
    if(x11 OR relative IN_LIST ZARN_UNITY_ALONE)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
