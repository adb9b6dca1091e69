# Fails when an executable or shared library in the given folders has an empty or relative run-path
# entry (RUNPATH or RPATH). The dynamic loader reads an empty entry, and a relative one, against the
# current folder, so the program would load a library that someone put where it was started.
# Entries must begin with "/" or "$ORIGIN".
#
#   cmake -DLW_RUNTIME_DIR=<bin folder> -DLW_LIBRARY_DIR=<lib folder> -P CheckRunPaths.cmake
#
# Works on the build tree (a CTest test) and on an installed tree alike.
cmake_minimum_required(VERSION 3.25)

set(folders "")
foreach(variable LW_RUNTIME_DIR LW_LIBRARY_DIR)
  if(DEFINED ${variable})
    list(APPEND folders "${${variable}}")
  endif()
endforeach()
if(NOT folders)
  message(FATAL_ERROR "Give LW_RUNTIME_DIR and/or LW_LIBRARY_DIR.")
endif()

set(checked 0)
set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${folder}/*")
  foreach(candidate IN LISTS candidates)
    if(IS_SYMLINK "${candidate}")
      continue()
    endif()
    file(READ "${candidate}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    file(READ_ELF "${candidate}" RUNPATH runpath RPATH rpath CAPTURE_ERROR elfError)
    if(elfError)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    foreach(kind runpath rpath)
      set(value "${${kind}}")
      if(value STREQUAL "")
        continue()
      endif()
      # READ_ELF answers the entries as a list; a raw value would separate them with ":".
      string(REPLACE ":" ";" entries "${value}")
      foreach(entry IN LISTS entries)
        if(entry STREQUAL "")
          string(APPEND faults "  ${candidate}: an empty ${kind} entry in \"${value}\"\n")
          break()
        elseif(NOT entry MATCHES "^(/|\\$ORIGIN|\\$\\{ORIGIN\\})")
          string(APPEND faults "  ${candidate}: the relative ${kind} entry \"${entry}\"\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "No executable or shared library found in ${folders}.")
endif()
if(faults)
  message(FATAL_ERROR "Run paths that reach the current folder:\n${faults}")
endif()
message(STATUS "${checked} files: every run-path entry is absolute or relative to $ORIGIN.")
