# The Lua bindings: the generator writes the wrappers into the build tree from the declarations
# under bindings/, and they are compiled into lark with the hand-written ones beside them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(lark_bind_dir ${PROJECT_SOURCE_DIR}/bindings)
set(lark_bind_out ${CMAKE_BINARY_DIR}/bindings/generated)
set(lark_bind_core_decls
    ${lark_bind_dir}/core/values.lbind
    ${lark_bind_dir}/core/geometry.lbind
    ${lark_bind_dir}/core/platform.lbind
    ${lark_bind_dir}/core/pointmath.lbind
    ${lark_bind_dir}/core/texture.lbind
    ${lark_bind_dir}/core/node.lbind
    ${lark_bind_dir}/core/sprite.lbind
    ${lark_bind_dir}/core/layer.lbind
    ${lark_bind_dir}/core/transitions.lbind
    ${lark_bind_dir}/core/director.lbind
    ${lark_bind_dir}/core/audio.lbind
    ${lark_bind_dir}/core/actions.lbind
    ${lark_bind_dir}/core/grid_actions.lbind
    ${lark_bind_dir}/core/labels.lbind
    ${lark_bind_dir}/core/menus.lbind
    ${lark_bind_dir}/core/drawing.lbind)
set(lark_bind_core_outputs ${lark_bind_out}/lbind_Lark_types.h ${lark_bind_out}/lbind_Lark_open.cpp)
foreach(decl ${lark_bind_core_decls})
  get_filename_component(unit ${decl} NAME_WE)
  list(APPEND lark_bind_core_outputs ${lark_bind_out}/lbind_Lark_${unit}.cpp)
endforeach()

add_custom_command(
  OUTPUT ${lark_bind_core_outputs}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module Lark
          --list ${lark_bind_dir}/core/module.list --chunk ${lark_bind_dir}/core/resetcfunction.lua
          --out ${lark_bind_out} ${lark_bind_core_decls}
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_dir}/core/module.list
          ${lark_bind_dir}/core/resetcfunction.lua ${lark_bind_core_decls}
  COMMENT "Generating the core Lua bindings"
  VERBATIM)

# The resource reader unit (CZHelperFunc), a module of its own.
set(lark_bind_czhelper_outputs ${lark_bind_out}/lbind_CZHelperFunc_luabinding_types.h
    ${lark_bind_out}/lbind_CZHelperFunc_luabinding_open.cpp ${lark_bind_out}/lbind_CZHelperFunc_luabinding_czhelperfunc.cpp)
add_custom_command(
  OUTPUT ${lark_bind_czhelper_outputs}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module CZHelperFunc_luabinding
          --list ${lark_bind_dir}/extra/CZHelperFunc_luabinding.list
          --chunk ${lark_bind_dir}/extra/CZHelperFunc_luabinding.lua
          --out ${lark_bind_out} ${lark_bind_dir}/extra/czhelperfunc.lbind
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_dir}/extra/CZHelperFunc_luabinding.list
          ${lark_bind_dir}/extra/CZHelperFunc_luabinding.lua ${lark_bind_dir}/extra/czhelperfunc.lbind
  COMMENT "Generating the resource reader's Lua bindings"
  VERBATIM)
target_sources(lark PRIVATE ${lark_bind_czhelper_outputs})

file(GLOB lark_bind_hand CONFIGURE_DEPENDS ${lark_bind_dir}/*/*.cpp)
target_sources(lark PRIVATE ${lark_bind_core_outputs} ${lark_bind_hand})
target_include_directories(lark PRIVATE ${lark_bind_out} ${lark_bind_dir}/support)

# The game client library's modules: its classes, and the rich text box with the parameter lists.
set(lark_bind_client_dir ${lark_bind_dir}/client)
foreach(client_module velatro_lib RichBox)
  if(client_module STREQUAL "velatro_lib")
    set(client_decls ${lark_bind_client_dir}/velatro_lib.lbind)
  else()
    set(client_decls ${lark_bind_client_dir}/richbox.lbind ${lark_bind_client_dir}/params.lbind)
  endif()
  set(client_outputs ${lark_bind_out}/lbind_${client_module}_types.h ${lark_bind_out}/lbind_${client_module}_open.cpp)
  foreach(decl ${client_decls})
    get_filename_component(unit ${decl} NAME_WE)
    list(APPEND client_outputs ${lark_bind_out}/lbind_${client_module}_${unit}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${client_outputs}
    COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module ${client_module}
            --list ${lark_bind_client_dir}/${client_module}.list --chunk ${lark_bind_client_dir}/module.lua
            --include ClientNumbers.h --out ${lark_bind_out} ${client_decls}
    DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_client_dir}/${client_module}.list
            ${lark_bind_client_dir}/module.lua ${client_decls}
    COMMENT "Generating the ${client_module} Lua bindings"
    VERBATIM)
  target_sources(lark PRIVATE ${client_outputs})
endforeach()
target_include_directories(lark PRIVATE ${lark_bind_client_dir})
