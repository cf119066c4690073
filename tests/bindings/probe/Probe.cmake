# A small module generated like the core one, for the generator's forms the core does not use.
set(probe_dir ${PROJECT_SOURCE_DIR}/tests/bindings/probe)
set(probe_out ${CMAKE_BINARY_DIR}/tests/bindings/probe)
set(probe_outputs ${probe_out}/lbind_Probe_types.h ${probe_out}/lbind_Probe_open.cpp ${probe_out}/lbind_Probe_probe.cpp)
add_custom_command(
  OUTPUT ${probe_outputs}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/bindings/lbindgen.py --module Probe --list ${probe_dir}/probe.list
          --chunk ${probe_dir}/empty.lua --include Probe.h --out ${probe_out} ${probe_dir}/probe.lbind
  DEPENDS ${PROJECT_SOURCE_DIR}/bindings/lbindgen.py ${probe_dir}/probe.list ${probe_dir}/probe.lbind ${probe_dir}/empty.lua
  COMMENT "Generating the probe bindings"
  VERBATIM)
target_sources(lark_test_bindings PRIVATE ${probe_outputs})
target_include_directories(lark_test_bindings PRIVATE ${probe_out} ${probe_dir} ${PROJECT_SOURCE_DIR}/bindings/support)
