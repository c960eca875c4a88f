# lld links the large test programs (hundreds of MB with the sanitizers) about three times
# faster than the default linker; the build falls back to that one where lld is missing.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" ZARN_HAVE_LLD)
if(ZARN_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
