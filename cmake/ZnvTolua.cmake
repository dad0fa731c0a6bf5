# znv_tolua(<out var> <pkg file> <package name>): generates the binding .cpp of a tolua++ package
# in the build tree with the shared customisation (script/tolua_custom.lua). The classes it knows
# by name come from the Lua files listed in ZNV_TOLUA_TABLES of the calling folder (the bindings
# that declare those classes), handed to the generator as -E tables=<file>|<file>.
# Embedded Lua files ($lfile), included packages ($pfile) and read headers ($cfile) are found
# relative to the .pkg's folder.
include_guard(GLOBAL)

function(znv_tolua out pkg name)
  get_filename_component(pkg_abs ${pkg} ABSOLUTE)
  get_filename_component(pkg_dir ${pkg_abs} DIRECTORY)
  set(custom ${PROJECT_SOURCE_DIR}/script/tolua_custom.lua)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/tolua_${name}.cpp)
  set(tables "")
  foreach(t IN LISTS ZNV_TOLUA_TABLES)
    get_filename_component(t ${t} ABSOLUTE)
    list(APPEND tables ${t})
  endforeach()
  set(tables_opt "")
  if(tables)
    list(JOIN tables "|" tables_arg)
    set(tables_opt -E tables=${tables_arg})
  endif()
  # Packages include the shared fragments of script/ ($pfile) and headers of their folder ($cfile).
  file(GLOB lua_deps CONFIGURE_DEPENDS ${pkg_dir}/*.lua ${pkg_dir}/*.pkg ${pkg_dir}/*.h ${PROJECT_SOURCE_DIR}/script/*.pkg)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${ZNV_TOLUA} -L ${custom} ${tables_opt} -n ${name} -o ${cpp} ${pkg_abs}
    COMMAND ${ZNV_PYTHON} -S ${PROJECT_SOURCE_DIR}/cmake/tolua_unit_names.py ${cpp} ${name}
    WORKING_DIRECTORY ${pkg_dir}
    DEPENDS ${pkg_abs} ${custom} ${tables} ${lua_deps} ${PROJECT_SOURCE_DIR}/script/tolua_custom.h
            ${PROJECT_SOURCE_DIR}/cmake/tolua_unit_names.py
    COMMENT "tolua++ ${name}"
    VERBATIM)
  # The generator gives every unit the same names for its file-scope helpers: renamed after the
  # package (cmake/tolua_unit_names.py), the units compile in batches like any other source, the
  # headers they bind read once a batch.
  set(${out} ${cpp} PARENT_SCOPE)
endfunction()
