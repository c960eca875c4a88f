# Precompiled headers: the standard, Qt and GoogleTest headers that nearly every source
# includes are parsed once per build instead of once per translation unit (in a sanitizer
# build three to five seconds of every compile).
#
# Two headers serve every target: one for the libraries and one, with GoogleTest on top, for
# the test suites. A target takes one of them over (REUSE_FROM) instead of building its own,
# which would cost a compile of its own and some 200 MB per target. GCC uses a precompiled
# header only where the compile's flags match the ones it was made with (-fPIC, and every macro
# that its headers test: _REENTRANT, GTEST_HAS_PTHREAD); otherwise it says so (-Winvalid-pch)
# and parses the headers as usual. So only targets that link Qt, and so compile with Qt's
# -fPIC, take them; QTest stays out, as it tests each suite's own QT_TESTCASE_BUILDDIR.
#
# The headers are only added in front of what each source includes itself: every source still
# includes what it uses (a build with -DZARN_PRECOMPILED_HEADERS=OFF shows a missing one).
# Clang is left out: it refuses, not ignores, a header made with other macro definitions.
option(ZARN_PRECOMPILED_HEADERS "Precompile the headers most sources include (see cmake/pch.cmake)" ON)

set(ZARN_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
  <thread> <utility> <vector>
  <QApplication> <QColor> <QCoreApplication> <QGuiApplication> <QImage> <QKeyEvent> <QLabel>
  <QMenu> <QMouseEvent> <QObject> <QPainter> <QPointer> <QRect> <QScreen> <QScrollBar>
  <QString> <QTextDocument> <QTimer> <QWidget>)
set(ZARN_PCH_TEST_HEADERS <gmock/gmock.h> <gtest/gtest.h>)

set(ZARN_PCH_ENABLED FALSE)
if(ZARN_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(ZARN_PCH_ENABLED TRUE)
endif()

# zarn_pch_owner(<name> <headers> [<libraries>...]): a target of no code of its own whose
# precompiled header the others take over. GCC takes the header only where every macro defined
# when it was made is defined alike, so the target defines no more than every taker does: it
# links Qt's core library (QT_CORE_LIB, -fPIC) and only takes the include folders of Gui and
# Widgets, whose libraries would add QT_GUI_LIB and QT_WIDGETS_LIB.
function(zarn_pch_owner name headers)
  set(source "${PROJECT_BINARY_DIR}/zarn_pch/${name}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled header's own compile.\n")
  add_library(${name} OBJECT "${source}")
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARGN})
  target_compile_options(${name} PRIVATE -pthread)
  target_include_directories(${name} SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

if(ZARN_PCH_ENABLED)
  zarn_pch_owner(zarn_pch "${ZARN_PCH_HEADERS}")
  if(ZARN_BUILD_TESTS)
    zarn_pch_owner(zarn_test_pch "${ZARN_PCH_HEADERS};${ZARN_PCH_TEST_HEADERS}"
      GTest::gmock GTest::gtest)
  endif()
endif()

# zarn_links_qt(<out-var> <target>): whether the target links a Qt library, directly or through
# the libraries it links.
function(zarn_links_qt out target)
  set(pending "${target}")
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET "${current}")
      continue()
    endif()
    list(APPEND seen "${current}")
    if(current MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported "${current}" IMPORTED)
    set(links "")
    if(NOT imported)
      get_target_property(links "${current}" LINK_LIBRARIES)
    endif()
    get_target_property(interface "${current}" INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      if(link AND NOT link MATCHES "^\\$<")
        list(APPEND pending "${link}")
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# zarn_precompiled_headers(<target> <owner>): the target compiles with the owner's header when
# its flags can match it.
function(zarn_precompiled_headers target owner)
  if(NOT TARGET ${owner})
    return()
  endif()
  zarn_links_qt(links_qt ${target})
  if(links_qt)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    # -pthread defines _REENTRANT, which the standard headers test: made with it, the header
    # is taken only by compiles with it.
    target_compile_options(${target} PRIVATE -pthread)
  endif()
endfunction()
