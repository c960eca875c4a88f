# ZARN_SANITIZE is a comma list passed to -fsanitize (the driver script picks it per build folder).
if(ZARN_SANITIZE)
  add_compile_options(-fsanitize=${ZARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARN_SANITIZE})
  # Line tables are all that a sanitizer's report needs (functions, files, lines); full debug
  # information makes the objects twice as large and their compile and link slower.
  add_compile_options(-g1)
endif()

# A fuzz build instruments every library for coverage; only the fuzzer programs link the
# fuzzer's own main (zarn_fuzzers adds -fsanitize=fuzzer to them).
if(ZARN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
