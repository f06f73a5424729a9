# What the Windows build leaves out: sources that need a POSIX system (its
# headers, or the pseudo-terminal harness of the end-to-end tests), found by
# what they include, so a new test file needs no list of its own.
set(EZ8_POSIX_ONLY_PATTERN
    "#include <(unistd|poll|termios|fcntl|iconv|pty)\\.h>|#include <sys/|PtyProgram|LinkedPty|run_with_stdin")

# Removes from the list in var the sources that need a POSIX system, looking
# also into the headers of their own folder that they include.
function(ez8_drop_posix_only var)
  set(kept)
  foreach(source IN LISTS ${var})
    file(READ ${source} text)
    get_filename_component(dir ${source} DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" name "${include}")
      if(EXISTS ${dir}/${name})
        file(READ ${dir}/${name} header)
        string(APPEND text "${header}")
      endif()
    endforeach()
    if(NOT text MATCHES "${EZ8_POSIX_ONLY_PATTERN}")
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
