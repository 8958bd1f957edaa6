# VESK_SANITIZE: "address" (AddressSanitizer + UndefinedBehaviorSanitizer, the test build),
# "thread" (ThreadSanitizer, the threaded tests) or empty.
set(VESK_SANITIZE "" CACHE STRING "address, thread or empty")
if(VESK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(VESK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
