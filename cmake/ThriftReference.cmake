# vorn_thrift_reference_library(): the target protocol_thrift_reference, the
# classes libthrift's own compiler makes from protocol/game.thrift (namespace
# ThriftReference), so that tests and benchmarks can check our records against
# them. Defined once, on first call.
function(vorn_thrift_reference_library)
  if(TARGET protocol_thrift_reference)
    return()
  endif()
  set(ref ${PROJECT_BINARY_DIR}/generated/thrift_reference)
  file(READ ${VORN_PROTOCOL_IDL} idl)
  string(REPLACE "namespace cpp GameNetwork.Message" "namespace cpp ThriftReference" idl "${idl}")
  file(CONFIGURE OUTPUT ${ref}/game.thrift CONTENT "${idl}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORN_PROTOCOL_IDL})
  add_custom_command(
    OUTPUT ${ref}/game_types.cpp ${ref}/game_types.h ${ref}/game_constants.cpp ${ref}/game_constants.h
    COMMAND ${VORN_THRIFT_COMPILER} --gen cpp -out ${ref} ${ref}/game.thrift
    DEPENDS ${ref}/game.thrift
    COMMENT "thrift --gen cpp game.thrift (reference classes)"
    VERBATIM)
  add_library(protocol_thrift_reference STATIC
    ${ref}/game_types.cpp ${ref}/game_constants.cpp ${VORN_PROTOCOL_REFERENCE_FACTORY})
  target_include_directories(protocol_thrift_reference PUBLIC ${ref})
  target_link_libraries(protocol_thrift_reference PUBLIC PkgConfig::THRIFT)
  # The thrift compiler's output is not ours to keep warning-free.
  target_compile_options(protocol_thrift_reference PRIVATE -w)
endfunction()
