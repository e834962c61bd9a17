# -DSANITIZE=address,undefined or -DSANITIZE=thread builds everything with those sanitizers.
if(SANITIZE)
  message(STATUS "Sanitizers: ${SANITIZE}")
  add_compile_options(-fsanitize=${SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${SANITIZE})
  if(SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
