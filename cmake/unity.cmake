# Unity builds: a folder's sources compile in batches, each batch one translation unit that
# includes its sources in turn. The Qt, standard and test headers are then parsed, and their
# inline code compiled, once per batch instead of once per file, which halves the build.
#
# A source compiles alone when it would change the meaning of the sources after it in a batch:
# - it includes X11's headers, whose macros (None, Status, Bool) break the Qt headers after it;
# - it defines a macro;
# - it defines at namespace scope (a line that starts in the first column) a function,
#   variable, constant or type whose name an earlier source of its target defines too: two
#   private helpers `Tr` in two anonymous namespaces would be one redefinition in a batch, and
#   two overloads of one name could pick each other's;
# - it is listed in ZARN_UNITY_ALONE, for what the line scan above misses (a name on a line of
#   its own). A build error "redefinition of ..." in a "unity_N_cxx.cxx" names that source.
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
  file(STRINGS "${source}" lines REGEX "^(${type} ${ident} *[[(={;]|(class|struct|union|enum) )")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(class|struct|union|enum)( class)? (${ident})")
      set(name "${CMAKE_MATCH_3}")
      if(line MATCHES "{" OR NOT line MATCHES ";$")  # a definition, not "class Foo;"
        list(APPEND names "${name}")
      endif()
    elseif(NOT line MATCHES "^(extern|namespace) " AND line MATCHES "^${type} (${ident}) *[[(={;]")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# zarn_unity_build(<target> <sources...>): batches the target's sources, in their order, when
# unity builds are on.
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
  set(batched_names "")
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" leaks REGEX "^#(include <X11/|define )")
    zarn_unity_names(names "${source}")
    set(alone FALSE)
    if(leaks OR relative IN_LIST ZARN_UNITY_ALONE)
      set(alone TRUE)
    else()
      foreach(name IN LISTS names)
        if(name IN_LIST batched_names)
          set(alone TRUE)
          break()
        endif()
      endforeach()
    endif()
    if(alone)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      list(APPEND batched_names ${names})
    endif()
  endforeach()
endfunction()
