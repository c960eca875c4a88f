# Unity builds: a folder's sources compile in batches, each batch one translation unit that
# includes its sources in turn. The Qt, standard and test headers are then parsed, and their
# inline code compiled, once per batch instead of once per file, which halves the build.
#
# A source compiles alone when it would change the meaning of the sources after it in a batch:
# - it includes X11's headers, whose macros (None, Status, Bool) break the Qt headers after it;
# - it defines a macro;
# - it is listed in ZARN_UNITY_ALONE, for what the line scan below misses (a name on a line of
#   its own). A build error "redefinition of ..." in a "unity_<batch>_cxx.cxx" names that source.
# Two sources never share a batch when both define at namespace scope (a line that starts in
# the first column) a function, variable, constant or type of one name: two private helpers
# `Tr` in two anonymous namespaces would be one redefinition in a batch, and two overloads of
# one name could pick each other's.
# A source still includes every header it uses: in a batch it would also build on one that an
# earlier source included, until a new file moves the batch's edges. -DZARN_UNITY_BUILD=OFF
# compiles every source alone, as an editor's checks do.
set(ZARN_UNITY_BATCH_SIZE 8)

set(ZARN_UNITY_ALONE
)

# zarn_unity_names(<out-var> <source>): the names the source defines in the first column.
function(zarn_unity_names out source)
  set(ident "[A-Za-z_][A-Za-z0-9_]*")
  set(type "[A-Za-z_][A-Za-z0-9_:<>,*& ]*")
  # The text becomes a CMake list of its lines. Brackets, semicolons and backslashes go first:
  # a list's element with an open "[" ("kText[] = ...") would hold the separators of the lines
  # after it, and their names would go unseen. So "[" reads "(" and ";" reads "," below.
  file(READ "${source}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(class|struct|union|enum)( class)? (${ident})")
      set(name "${CMAKE_MATCH_3}")
      if(line MATCHES "{" OR NOT line MATCHES ",$")  # a definition, not "class Foo;"
        list(APPEND names "${name}")
      endif()
    elseif(NOT line MATCHES "^(extern|namespace|return|using namespace) "
        AND line MATCHES "^${type} (${ident}) *[(={,]")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# zarn_unity_build(<target>): batches the target's sources when unity builds are on, once its
# folder has given it all of them (some folders add sources of another suite's helpers).
function(zarn_unity_build target)
  if(ZARN_UNITY_BUILD)
    # A deferred call's arguments are read when it runs: the target's name goes in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL zarn_unity_batch [[${target}]])")
  endif()
endfunction()

# zarn_unity_batch(<target>): each source joins the first batch that has room and defines none
# of its names, so two sources with a private helper of one name build in two batches instead of
# one of them alone.
function(zarn_unity_batch target)
  get_target_property(listed ${target} SOURCES)
  set(sources "")
  foreach(source IN LISTS listed)
    if(source MATCHES "\\.cpp$")
      get_filename_component(source "${source}" ABSOLUTE)
      list(APPEND sources "${source}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes a source included by a batch for a header, and a class of it whose member is of a
  # type of the source's anonymous namespace (a private Impl with its deleters) for one that
  # every includer would define apart. Each source is still its only includer.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  set(batches 0)  # batch_<n>_sources and batch_<n>_names for n in 1..batches
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" leaks REGEX "^#(include <X11/|define )")
    if(leaks OR relative IN_LIST ZARN_UNITY_ALONE)
      continue()
    endif()
    zarn_unity_names(names "${source}")
    set(chosen "")
    set(batch 1)
    while(NOT chosen AND batch LESS_EQUAL batches)
      list(LENGTH batch_${batch}_sources size)
      if(size LESS ZARN_UNITY_BATCH_SIZE)
        set(chosen ${batch})
        foreach(name IN LISTS names)
          if(name IN_LIST batch_${batch}_names)
            set(chosen "")
            break()
          endif()
        endforeach()
      endif()
      math(EXPR batch "${batch} + 1")
    endwhile()
    if(NOT chosen)
      math(EXPR batches "${batches} + 1")
      set(chosen ${batches})
    endif()
    list(APPEND batch_${chosen}_sources "${source}")
    list(APPEND batch_${chosen}_names ${names})
  endforeach()
  foreach(batch RANGE 1 ${batches})
    list(LENGTH batch_${batch}_sources size)
    if(size GREATER 1)  # a batch of one is a source compiled alone, under a longer name
      set_source_files_properties(${batch_${batch}_sources} PROPERTIES UNITY_GROUP "${batch}")
    endif()
  endforeach()
endfunction()
