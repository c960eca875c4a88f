# ZARN_SANITIZE is a comma list passed to -fsanitize (the driver script picks it per build folder).
if(ZARN_SANITIZE)
  add_compile_options(-fsanitize=${ZARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARN_SANITIZE})
endif()

# A fuzz build instruments every library for coverage; only the fuzzer programs link the
# fuzzer's own main (zarn_fuzzers adds -fsanitize=fuzzer to them).
if(ZARN_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
