# The layers of the client from the bottom up, each with its source folders in build order.
# A folder may include and link the folders of lower layers and the folders listed before it in
# its own layer; nothing points up. tools/, tests/ and bench/ stand above every layer.
# A sub-folder that is not listed (ui/toolkit/theme) belongs to the listed folder it is in.
# The build enforces the order: cmake/check_layers.py reads the sources and the link graph CMake
# resolved before anything compiles (target znv_layer_check, a dependency of every library);
# cmake/check_compile.py checks every header each compile read; znv_symbol_check every symbol a
# library leaves to the linker. An upward dependency fails the build.
# The toolkit's public headers (ui/toolkit/include/zgui/) belong to ui/toolkit.
set(ZNV_LAYERS "")
set(ZNV_SOURCE_DIRS "")
macro(znv_layer name)
  list(APPEND ZNV_LAYERS ${name})
  set(ZNV_LAYER_${name} ${ARGN})
  list(APPEND ZNV_SOURCE_DIRS ${ARGN})
endmacro()

znv_layer(foundation
  system
  base
  platform
  file
  script
)
znv_layer(engine
  engine/core
  engine/graphic
  engine/gles2
  engine/world
  engine/skeletal
  engine/effect
)
znv_layer(audio
  audio
  voice
)
znv_layer(core
  client/core
)
znv_layer(logic
  client/logic/player
  client/logic/npc
  client/logic/missle
  client/logic/combat
  client/logic/map
  client/logic/item
  client/logic/movie
  client/logic/task
  client/logic/social_player
  client/logic/player_local
  client/logic/social
  client/logic/world
)
znv_layer(ui
  ui/toolkit
  ui/toolkit/elements
  ui/gameui/bridge
  ui/gameui/richtext
  ui/gameui/services
  ui/gameui/widgets
  ui/gameui
)
znv_layer(bindings
  bindings/client
  bindings/ui
)
znv_layer(shell
  shell/gameios
  shell/app
)

# Every target defined in dir or below it.
function(znv_folder_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    znv_folder_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes, for cmake/check_layers.py, "T folder target" for every target of the listed folders,
# tools/ and tests/support, "L folder used-folder target dependency" for every link between
# them and "O folder used-folder target dependency" where a library is built with another folder's
# objects. Rewritten only when it changes. Called once every folder is added.
function(znv_write_link_graph path)
  set(folders ${ZNV_SOURCE_DIRS} tools)
  if(ZNV_BUILD_TESTS)
    list(APPEND folders tests/support)
  endif()
  foreach(dir IN LISTS folders)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      znv_folder_targets(${PROJECT_SOURCE_DIR}/${dir} targets)
      foreach(t IN LISTS targets)
        set(folder_of_${t} ${dir})
      endforeach()
      list(APPEND all ${targets})
    endif()
  endforeach()
  set(lines "")
  set(archives "")
  foreach(t IN LISTS all)
    list(APPEND lines "T ${folder_of_${t}} ${t}")
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND archives "${folder_of_${t}} $<TARGET_FILE:${t}>")
      set_property(GLOBAL APPEND PROPERTY ZNV_LAYER_ARCHIVES ${t})
    endif()
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    get_target_property(ideps ${t} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS deps ideps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(DEFINED folder_of_${dep} AND NOT folder_of_${dep} STREQUAL folder_of_${t})
        list(APPEND lines "L ${folder_of_${t}} ${folder_of_${dep}} ${t} ${dep}")
      endif()
    endforeach()
    # A library built with another folder's objects holds that folder's code as its own.
    set(srcs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(srcs ${t} SOURCES)
    endif()
    foreach(src IN LISTS srcs)
      if(src MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
        set(dep ${CMAKE_MATCH_1})
        if(DEFINED folder_of_${dep} AND NOT folder_of_${dep} STREQUAL folder_of_${t})
          list(APPEND lines "O ${folder_of_${t}} ${folder_of_${dep}} ${t} ${dep}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE ${path}.new "${text}\n")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  # Each library's archive, for the check of what its objects call (znv_symbol_check).
  list(JOIN archives "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/znv_archives.txt CONTENT "${text}\n")
endfunction()

# znv_layer_check_target(): the target znv_layer_check, which runs cmake/check_layers.py over the
# sources and the link graph whenever one of them changed (every file and folder it read is a
# dependency, so a new file is seen too). Every library waits for it (znv_library()).
function(znv_layer_check_target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(links ${CMAKE_BINARY_DIR}/znv_links.txt)
  znv_write_link_graph(${links})
  # Links are known now: an upward one stops the configuration here, before CMake reports the
  # dependency cycle it usually makes.
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/check_layers.py
                    --root ${PROJECT_SOURCE_DIR} --links ${links} --links-only --compile-rules ${ZNV_COMPILE_RULES}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out)
  if(failed)
    message(FATAL_ERROR "${out}")
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/znv_layer_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py --root ${PROJECT_SOURCE_DIR}
      --links ${links} --codemodel ${CMAKE_BINARY_DIR}/.cmake/api/v1/reply
      --stamp ${stamp} --depfile ${CMAKE_BINARY_DIR}/znv_layer_check.d
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${PROJECT_SOURCE_DIR}/cmake/ZnvLayers.cmake ${links}
    DEPFILE ${CMAKE_BINARY_DIR}/znv_layer_check.d
    COMMENT "Checking that no include or link points up the layers (cmake/ZnvLayers.cmake)"
    VERBATIM)
  add_custom_target(znv_layer_check ALL DEPENDS ${stamp})

  # A call resolved only at link time (a forward declaration of a higher layer's function) shows
  # as an undefined symbol of the caller's archive that a higher archive defines.
  get_property(archives GLOBAL PROPERTY ZNV_LAYER_ARCHIVES)
  set(symbols_stamp ${CMAKE_BINARY_DIR}/znv_symbol_check.stamp)
  add_custom_command(OUTPUT ${symbols_stamp}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py --root ${PROJECT_SOURCE_DIR}
      --symbols ${CMAKE_BINARY_DIR}/znv_archives.txt --nm ${CMAKE_NM} --stamp ${symbols_stamp}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layers.py ${CMAKE_BINARY_DIR}/znv_archives.txt ${archives}
    COMMENT "Checking that no library calls into a higher layer (cmake/ZnvLayers.cmake)"
    VERBATIM)
  add_custom_target(znv_symbol_check ALL DEPENDS ${symbols_stamp})
endfunction()
