# A game bundle in the build tree, as a shipped game has it: the Lua sources under <folder>/src packed
# into the enciphered start-up archive logo_starter.zip, the files under <folder>/res copied to res/,
# where the search paths find them by name, and the sample sounds made into res/.
#
#     lark_add_game_bundle(<target> [ROOT_FOLDERS <folder>...] [FILES <place>=<file>...])
#
# Run from the sample's own CMakeLists.txt; the bundle is its binary folder. ROOT_FOLDERS are copied
# to the bundle's root as they are (files that code names by their own path). FILES are copied from
# outside the sample (a file of the system, say) to their place in the bundle.
function(lark_add_game_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 bundle "" "" "ROOT_FOLDERS;FILES")
  set(source ${CMAKE_CURRENT_SOURCE_DIR})
  set(binary ${CMAKE_CURRENT_BINARY_DIR})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source}/src/*.lua)
  add_custom_command(
    OUTPUT ${binary}/logo_starter.zip
    COMMAND pack_lua_archive --output ${binary}/logo_starter.zip --prefix logo_starter --key ${LARK_SCRIPT_KEY}
            --sign ${LARK_SCRIPT_SIGN} ${source}/src
    DEPENDS pack_lua_archive ${sources}
    COMMENT "Packing the scripts of ${target}"
    VERBATIM)

  set(copies)
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE ${source} ${source}/res/*)
  foreach(folder ${bundle_ROOT_FOLDERS})
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${source} ${source}/${folder}/*)
    list(APPEND resources ${files})
  endforeach()
  set(places)
  foreach(resource ${resources})
    list(APPEND places "${resource}=${source}/${resource}")
  endforeach()
  foreach(place ${places} ${bundle_FILES})
    string(REGEX REPLACE "=.*" "" to "${place}")
    string(REGEX REPLACE "^[^=]*=" "" from "${place}")
    add_custom_command(
      OUTPUT ${binary}/${to}
      COMMAND ${CMAKE_COMMAND} -E copy ${from} ${binary}/${to}
      DEPENDS ${from}
      VERBATIM)
    list(APPEND copies ${binary}/${to})
  endforeach()

  set(sounds ${binary}/res/tap.wav ${binary}/res/music.ogg)
  add_custom_command(
    OUTPUT ${sounds}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${binary}/res
    COMMAND make_sample_sounds ${binary}/res
    DEPENDS make_sample_sounds
    COMMENT "Making the sounds of ${target}"
    VERBATIM)

  add_custom_target(${target} ALL DEPENDS ${binary}/logo_starter.zip ${copies} ${sounds})
endfunction()
