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
    ${lark_bind_dir}/core/controls.lbind
    ${lark_bind_dir}/core/views.lbind
    ${lark_bind_dir}/core/particles.lbind
    ${lark_bind_dir}/core/tilemaps.lbind
    ${lark_bind_dir}/core/webview.lbind)
# One generator run makes one module: its type header, its opener and a source per declaration file.
function(lark_bind_module module list chunk)
  cmake_parse_arguments(arg "" "INCLUDE;TITLE" "DECLS" ${ARGN})
  set(outputs ${lark_bind_out}/lbind_${module}_types.h ${lark_bind_out}/lbind_${module}_open.cpp)
  foreach(decl ${arg_DECLS})
    get_filename_component(unit ${decl} NAME_WE)
    list(APPEND outputs ${lark_bind_out}/lbind_${module}_${unit}.cpp)
  endforeach()
  set(include_args)
  if(arg_INCLUDE)
    set(include_args --include ${arg_INCLUDE})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --module ${module} --list ${list} --chunk ${chunk}
            ${include_args} --out ${lark_bind_out} ${arg_DECLS}
    DEPENDS ${lark_bind_dir}/lbindgen.py ${list} ${chunk} ${arg_DECLS}
    COMMENT "Generating the ${module} Lua bindings"
    VERBATIM)
  target_sources(lark PRIVATE ${outputs})
  set_property(GLOBAL APPEND PROPERTY lark_bind_reference_args --reference-module ${module} ${list} ${arg_DECLS})
  # The heading of the module's part of the reference page.
  if(arg_TITLE)
    set_property(GLOBAL APPEND PROPERTY lark_bind_reference_args --module-title ${module} ${arg_TITLE})
  endif()
endfunction()

# The core module, then the hand-written wrappers of every module.
lark_bind_module(Lark ${lark_bind_dir}/core/module.list ${lark_bind_dir}/core/resetcfunction.lua
                 TITLE "Engine core" DECLS ${lark_bind_core_decls})
file(GLOB lark_bind_hand CONFIGURE_DEPENDS ${lark_bind_dir}/*/*.cpp)
target_sources(lark PRIVATE ${lark_bind_hand})
target_include_directories(lark PRIVATE ${lark_bind_out} ${lark_bind_dir}/support)

# The resource reader unit (CZHelperFunc), the sprite filter unit and the physics unit.
lark_bind_module(CZHelperFunc_luabinding ${lark_bind_dir}/extra/CZHelperFunc_luabinding.list
                 ${lark_bind_dir}/extra/CZHelperFunc_luabinding.lua TITLE "Resource reader" DECLS ${lark_bind_dir}/extra/czhelperfunc.lbind)
lark_bind_module(ExtensionsFilters ${lark_bind_dir}/filters/ExtensionsFilters.list
                 ${lark_bind_dir}/filters/ExtensionsFilters.lua TITLE "Sprite filters" DECLS ${lark_bind_dir}/filters/filters.lbind)
lark_bind_module(LKPhysicsWorld_luabinding ${lark_bind_dir}/physics/LKPhysicsWorld_luabinding.list
                 ${lark_bind_dir}/physics/LKPhysicsWorld_luabinding.lua TITLE "Physics" DECLS ${lark_bind_dir}/physics/physics.lbind)

# The game client library's modules: its classes, and the rich text box with the parameter lists.
set(lark_bind_client_dir ${lark_bind_dir}/client)
lark_bind_module(velatro_lib ${lark_bind_client_dir}/velatro_lib.list ${lark_bind_client_dir}/module.lua
                 TITLE "Game client library" INCLUDE ClientNumbers.h DECLS ${lark_bind_client_dir}/velatro_lib.lbind)
lark_bind_module(RichBox ${lark_bind_client_dir}/RichBox.list ${lark_bind_client_dir}/module.lua
                 TITLE "Rich text box and parameter lists" INCLUDE ClientNumbers.h
                 DECLS ${lark_bind_client_dir}/richbox.lbind ${lark_bind_client_dir}/params.lbind)
target_include_directories(lark PRIVATE ${lark_bind_client_dir})

# The network, update and crypto units, each with its module list.
foreach(unit "extra:lark_extra_luabinding:Native services" "assets:ExtensionsAssetsManager:Update manager"
             "httprequest:lark_httprequest_luabinding:HTTP requests")
  string(REPLACE ":" ";" pair ${unit})
  list(GET pair 0 name)
  list(GET pair 1 module)
  list(GET pair 2 title)
  lark_bind_module(${module} ${lark_bind_dir}/net/${name}.list ${lark_bind_dir}/net/after_open.lua
                   TITLE ${title} DECLS ${lark_bind_dir}/net/${name}.lbind)
endforeach()

# The editor module: armatures, widgets, layouts, the touch group and the GUI reader.
set(lark_bind_studio_dir ${lark_bind_dir}/studio)
lark_bind_module(Studio ${lark_bind_studio_dir}/module.list ${lark_bind_studio_dir}/module.lua
                 TITLE "Editor widgets, armatures and readers" DECLS ${lark_bind_studio_dir}/armature.lbind ${lark_bind_studio_dir}/widget.lbind
                       ${lark_bind_studio_dir}/layout.lbind ${lark_bind_studio_dir}/touchgroup.lbind ${lark_bind_studio_dir}/scrollview.lbind
                       ${lark_bind_studio_dir}/leafwidgets.lbind ${lark_bind_studio_dir}/labelsbars.lbind
                       ${lark_bind_studio_dir}/textfield.lbind ${lark_bind_studio_dir}/richtext.lbind
                       ${lark_bind_studio_dir}/uiactions.lbind
                       ${lark_bind_studio_dir}/guireader.lbind
                       ${lark_bind_studio_dir}/components.lbind ${lark_bind_studio_dir}/scenereader.lbind
                       ${lark_bind_studio_dir}/timeline.lbind)
target_include_directories(lark PRIVATE ${lark_bind_studio_dir})
# Its table of manual functions has the same file-local name as the core module's.
set_source_files_properties(${lark_bind_studio_dir}/StudioManual.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# The skeleton runtime's unit.
lark_bind_module(ExtensionsBoneKit ${lark_bind_dir}/skeleton/ExtensionsBoneKit.list
                 ${lark_bind_dir}/skeleton/module.lua TITLE "Skeletons" DECLS ${lark_bind_dir}/skeleton/bonekit.lbind)

# The scene-builder reader unit, opened right after the core module.
lark_bind_module(extensions_lkb ${lark_bind_dir}/builder/extensions_lkb.list ${lark_bind_dir}/builder/module.lua
                 TITLE "Scene-builder reader" INCLUDE BuilderBinding.h DECLS ${lark_bind_dir}/builder/extensions_lkb.lbind)
target_include_directories(lark PRIVATE ${lark_bind_dir}/builder)

# The Lua API reference, written from every module's declarations and from the /* lbind blocks beside
# the hand-written functions: into the build tree on every build, which a test compares with the page in
# docs/, and into docs/ by the target lua_api_reference.
file(GLOB lark_bind_reference_hand CONFIGURE_DEPENDS ${lark_bind_dir}/*/*.cpp ${PROJECT_SOURCE_DIR}/engine/script/*.cpp
     ${PROJECT_SOURCE_DIR}/engine/client/*.cpp ${PROJECT_SOURCE_DIR}/app/*.cpp)
get_property(lark_bind_reference_args GLOBAL PROPERTY lark_bind_reference_args)
set(lark_bind_reference_inputs ${lark_bind_reference_args})
list(FILTER lark_bind_reference_inputs INCLUDE REGEX "^/")
set(LARK_LUA_API_REFERENCE ${CMAKE_BINARY_DIR}/docs/lua-api.md CACHE INTERNAL "The Lua API reference the build writes")
add_custom_command(
  OUTPUT ${LARK_LUA_API_REFERENCE}
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --reference ${LARK_LUA_API_REFERENCE}
          ${lark_bind_reference_args} --hand ${lark_bind_reference_hand}
  DEPENDS ${lark_bind_dir}/lbindgen.py ${lark_bind_reference_inputs} ${lark_bind_reference_hand}
  COMMENT "Writing the Lua API reference"
  VERBATIM)
add_custom_target(lua_api_reference_build ALL DEPENDS ${LARK_LUA_API_REFERENCE})
add_custom_target(lua_api_reference
  COMMAND Python3::Interpreter ${lark_bind_dir}/lbindgen.py --reference ${PROJECT_SOURCE_DIR}/docs/lua-api.md
          ${lark_bind_reference_args} --hand ${lark_bind_reference_hand}
  COMMENT "Writing docs/lua-api.md"
  VERBATIM)
