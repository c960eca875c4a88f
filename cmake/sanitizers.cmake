# ZARN_SANITIZE is a comma list passed to -fsanitize (the driver script picks it per build folder).
if(ZARN_SANITIZE)
  add_compile_options(-fsanitize=${ZARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARN_SANITIZE})
endif()
