# Fails when a folder of app/ includes a header of a folder it must not depend on. app/ has layers:
#
#   base/                what every capability shares (strings, keys, undo targets, behaviours, the deck
#                        window's protocol, the registries and interfaces the shell fills)
#   web/, speech/        services the capabilities share; they depend only on base
#   editor/, study/, ... capabilities: each depends on base, the services and the libraries below app/,
#                        never on another capability or on the shell
#   shell/, tools/, main.cpp
#                        the composition root, which wires the capabilities together: anything
#
# Headers are included by bare name (every folder of app/ is on the include path), so an include is
# resolved to the folder that holds a file of that name, and two folders may not hold files of one
# name. Test sources (tests/ folders) drive whole deck windows and are not checked.
#
#   cmake -DLW_APP_DIR=<app folder> [-DLW_PRINT_COUNTS=ON] -P CheckAppLayers.cmake
#
# With LW_PRINT_COUNTS it also prints how many includes run from each folder to each other folder.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED LW_APP_DIR)
  message(FATAL_ERROR "Give LW_APP_DIR.")
endif()

set(base_folders base)
set(service_folders web speech)
set(top_folders shell tools main.cpp)

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${LW_APP_DIR}" "${LW_APP_DIR}/*.h" "${LW_APP_DIR}/*.cpp")
list(SORT sources)
set(checked_sources "")
set(faults "")
foreach(source IN LISTS sources)
  if(source MATCHES "(^|/)tests/")
    continue()
  endif()
  get_filename_component(name "${source}" NAME)
  if(source MATCHES "/")
    string(REGEX REPLACE "/.*" "" folder "${source}")
  else()
    set(folder "${source}")
  endif()
  if(DEFINED "folder_of_${name}" AND NOT "${folder_of_${name}}" STREQUAL folder)
    list(APPEND faults "${name} is in both app/${folder_of_${name}} and app/${folder}")
  endif()
  set("folder_of_${name}" "${folder}")
  list(APPEND checked_sources "${source}")
endforeach()

# Whether `from` may include a header of `to` (two different folders).
function(lw_layer_allows from to result)
  if(from IN_LIST top_folders)
    set(${result} TRUE PARENT_SCOPE)
  elseif(from IN_LIST base_folders)
    set(${result} FALSE PARENT_SCOPE)
  elseif(from IN_LIST service_folders)
    if(to IN_LIST base_folders)
      set(${result} TRUE PARENT_SCOPE)
    else()
      set(${result} FALSE PARENT_SCOPE)
    endif()
  elseif(to IN_LIST base_folders OR to IN_LIST service_folders)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(pairs "")
foreach(source IN LISTS checked_sources)
  get_filename_component(name "${source}" NAME)
  set(folder "${folder_of_${name}}")
  file(STRINGS "${LW_APP_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    get_filename_component(included_name "${included}" NAME)
    if(NOT DEFINED "folder_of_${included_name}")
      continue()
    endif()
    set(target "${folder_of_${included_name}}")
    if(target STREQUAL folder)
      continue()
    endif()
    set(pair "${folder} -> ${target}")
    if(NOT pair IN_LIST pairs)
      list(APPEND pairs "${pair}")
      set("count_${pair}" 0)
    endif()
    math(EXPR "count_${pair}" "${count_${pair}} + 1")
    lw_layer_allows("${folder}" "${target}" allowed)
    if(NOT allowed)
      list(APPEND faults "app/${source} includes ${included} (app/${target})")
    endif()
  endforeach()
endforeach()

if(LW_PRINT_COUNTS)
  list(SORT pairs)
  foreach(pair IN LISTS pairs)
    message("${pair}: ${count_${pair}}")
  endforeach()
endif()

list(LENGTH checked_sources checked)
if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " listing)
  message(FATAL_ERROR "${count} includes run against the layers of app/ (cmake/CheckAppLayers.cmake):\n  ${listing}")
endif()
message(STATUS "The includes of ${checked} sources of app/ follow its layers.")
