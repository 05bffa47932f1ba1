# Two guards for code that runs on more than one thread.
#
# VALTORA_THREAD_CHECKS: a connection opened without SQLite's mutex checks on every call that the
# calling thread is the one that owns it (see core/database/sqlite.h). On by default for Debug
# builds, where the code is developed and tested; release builds leave it out, as it costs on
# every statement step and column read.
#
# VALTORA_TSAN: ThreadSanitizer, for the tests labelled `threads` (the tsan preset). It excludes
# VALTORA_SANITIZE: the two runtimes cannot share a process.

if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_valtora_thread_checks_default ON)
else()
  set(_valtora_thread_checks_default OFF)
endif()
option(VALTORA_THREAD_CHECKS "Abort when a thread other than its owner calls a connection opened without SQLite's mutex"
       ${_valtora_thread_checks_default})
option(VALTORA_TSAN "Build with ThreadSanitizer" OFF)

if(VALTORA_TSAN)
  if(VALTORA_SANITIZE)
    message(FATAL_ERROR "VALTORA_TSAN and VALTORA_SANITIZE cannot be combined.")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The SQLite layer reads VALTORA_THREAD_CHECKS in its own source only; the header is the same
# either way, so nothing else is rebuilt when the option changes.
function(valtora_thread_checks target)
  target_compile_definitions(${target} PRIVATE VALTORA_THREAD_CHECKS=$<BOOL:${VALTORA_THREAD_CHECKS}>)
endfunction()
