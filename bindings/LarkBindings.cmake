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
    ${lark_bind_dir}/core/drawing.lbind
    ${lark_bind_dir}/core/scale9.lbind
    ${lark_bind_dir}/core/particles.lbind
    ${lark_bind_dir}/core/tilemaps.lbind)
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

# The sprite filter unit, a module of its own.
set(lark_bind_filters_outputs ${lark_bind_out}/lbind_ExtensionsFilters_types.h
    ${lark_bind_out}/lbind_ExtensionsFilters_open.cpp ${lark_bind_out}/lbind_ExtensionsFilters_filters.cpp)
add_custom_command(
  OUTPUT ${lark_bind_filters_outputs}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module ExtensionsFilters
          --list ${lark_bind_dir}/filters/ExtensionsFilters.list
          --chunk ${lark_bind_dir}/filters/ExtensionsFilters.lua
          --out ${lark_bind_out} ${lark_bind_dir}/filters/filters.lbind
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_dir}/filters/ExtensionsFilters.list
          ${lark_bind_dir}/filters/ExtensionsFilters.lua ${lark_bind_dir}/filters/filters.lbind
  COMMENT "Generating the sprite filters' Lua bindings"
  VERBATIM)
target_sources(lark PRIVATE ${lark_bind_filters_outputs})

# The physics unit (LKPhysicsWorld_luabinding), a module of its own.
set(lark_bind_physics_outputs ${lark_bind_out}/lbind_LKPhysicsWorld_luabinding_types.h
    ${lark_bind_out}/lbind_LKPhysicsWorld_luabinding_open.cpp ${lark_bind_out}/lbind_LKPhysicsWorld_luabinding_physics.cpp)
add_custom_command(
  OUTPUT ${lark_bind_physics_outputs}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module LKPhysicsWorld_luabinding
          --list ${lark_bind_dir}/physics/LKPhysicsWorld_luabinding.list
          --chunk ${lark_bind_dir}/physics/LKPhysicsWorld_luabinding.lua
          --out ${lark_bind_out} ${lark_bind_dir}/physics/physics.lbind
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_dir}/physics/LKPhysicsWorld_luabinding.list
          ${lark_bind_dir}/physics/LKPhysicsWorld_luabinding.lua ${lark_bind_dir}/physics/physics.lbind
  COMMENT "Generating the physics Lua bindings"
  VERBATIM)
target_sources(lark PRIVATE ${lark_bind_physics_outputs})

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

# The network, update and crypto units: one generator run per unit, each with its module list.
function(lark_bind_net_unit module list)
  set(outputs ${lark_bind_out}/lbind_${module}_types.h ${lark_bind_out}/lbind_${module}_open.cpp)
  foreach(decl ${ARGN})
    get_filename_component(unit ${decl} NAME_WE)
    list(APPEND outputs ${lark_bind_out}/lbind_${module}_${unit}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module ${module} --list ${list}
            --chunk ${lark_bind_dir}/net/after_open.lua --out ${lark_bind_out} ${ARGN}
    DEPENDS ${lark_bind_dir}/lbindgen.py ${list} ${lark_bind_dir}/net/after_open.lua ${ARGN}
    COMMENT "Generating the Lua bindings of ${module}"
    VERBATIM)
  target_sources(lark PRIVATE ${outputs})
endfunction()
lark_bind_net_unit(lark_extra_luabinding ${lark_bind_dir}/net/extra.list ${lark_bind_dir}/net/extra.lbind)
lark_bind_net_unit(ExtensionsAssetsManager ${lark_bind_dir}/net/assets.list ${lark_bind_dir}/net/assets.lbind)
lark_bind_net_unit(lark_httprequest_luabinding ${lark_bind_dir}/net/httprequest.list
                   ${lark_bind_dir}/net/httprequest.lbind)

# The editor module: widgets, layouts and the touch group.
set(lark_bind_studio_dir ${lark_bind_dir}/studio)
set(lark_bind_studio_decls ${lark_bind_studio_dir}/widget.lbind ${lark_bind_studio_dir}/layout.lbind
    ${lark_bind_studio_dir}/touchgroup.lbind)
set(lark_bind_studio_outputs ${lark_bind_out}/lbind_Studio_types.h ${lark_bind_out}/lbind_Studio_open.cpp)
foreach(decl ${lark_bind_studio_decls})
  get_filename_component(unit ${decl} NAME_WE)
  list(APPEND lark_bind_studio_outputs ${lark_bind_out}/lbind_Studio_${unit}.cpp)
endforeach()
add_custom_command(
  OUTPUT ${lark_bind_studio_outputs}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module Studio
          --list ${lark_bind_studio_dir}/module.list --chunk ${lark_bind_studio_dir}/module.lua
          --out ${lark_bind_out} ${lark_bind_studio_decls}
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_studio_dir}/module.list ${lark_bind_studio_dir}/module.lua
          ${lark_bind_studio_decls}
  COMMENT "Generating the Studio Lua bindings"
  VERBATIM)
target_sources(lark PRIVATE ${lark_bind_studio_outputs})
target_include_directories(lark PRIVATE ${lark_bind_studio_dir})
# The skeleton runtime's unit.
set(lark_bind_bonekit_outputs ${lark_bind_out}/lbind_ExtensionsBoneKit_types.h
    ${lark_bind_out}/lbind_ExtensionsBoneKit_open.cpp ${lark_bind_out}/lbind_ExtensionsBoneKit_bonekit.cpp)
add_custom_command(
  OUTPUT ${lark_bind_bonekit_outputs}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module ExtensionsBoneKit
          --list ${lark_bind_dir}/skeleton/ExtensionsBoneKit.list --chunk ${lark_bind_dir}/skeleton/module.lua
          --out ${lark_bind_out} ${lark_bind_dir}/skeleton/bonekit.lbind
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_dir}/skeleton/ExtensionsBoneKit.list
          ${lark_bind_dir}/skeleton/module.lua ${lark_bind_dir}/skeleton/bonekit.lbind
  COMMENT "Generating the skeleton runtime's Lua bindings"
  VERBATIM)
target_sources(lark PRIVATE ${lark_bind_bonekit_outputs})
