# talvik_add_proto_library(<target> PROTOS a.proto ...)
# Messages and gRPC stubs generated at build time into their own static library, so that only a
# schema change rebuilds them.
function(talvik_add_proto_library target)
  cmake_parse_arguments(ARG "" "" "PROTOS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  file(MAKE_DIRECTORY ${out})
  add_library(${target} STATIC)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_sources(${target} PRIVATE ${ARG_PROTOS})
  target_include_directories(${target} SYSTEM PUBLIC ${out})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf gRPC::grpc++)
  set(import_dir ${CMAKE_SOURCE_DIR}/proto)
  protobuf_generate(TARGET ${target} LANGUAGE cpp APPEND_PATH
                    IMPORT_DIRS ${import_dir} PROTOC_OUT_DIR ${out})
  protobuf_generate(TARGET ${target} LANGUAGE grpc APPEND_PATH
                    GENERATE_EXTENSIONS .grpc.pb.h .grpc.pb.cc
                    PLUGIN "protoc-gen-grpc=$<TARGET_FILE:gRPC::grpc_cpp_plugin>"
                    IMPORT_DIRS ${import_dir} PROTOC_OUT_DIR ${out})
endfunction()

# talvik_add_method_table(<out.inc> <proto>)
# Writes one X-macro line per rpc of the proto's service:
#   TALVIK_UNARY(Method, operation, Request, Response) / TALVIK_STREAM(...)
# so the typed client operations come from the schema instead of being written by hand.
function(talvik_add_method_table out proto)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DPROTO=${proto} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/MethodTable.cmake
    DEPENDS ${proto} ${CMAKE_SOURCE_DIR}/cmake/MethodTable.cmake
    COMMENT "Method table of ${proto}" VERBATIM)
endfunction()
