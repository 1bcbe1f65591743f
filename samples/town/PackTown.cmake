# cmake -DVORN=... -DSOURCE=... -DPROTOCOL_LUA=... -DSTAGE=... -DOUTPUT=... -P PackTown.cmake
# Stages the package folder, turns every VornSetting/*.json into its setting
# file, adds the generated protocol modules under assets/, and packs the stage
# (vorn pack adds the framework's own scripts).
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/ DESTINATION ${STAGE})
file(COPY ${PROTOCOL_LUA}/Vorn DESTINATION ${STAGE}/assets)

file(GLOB settings ${STAGE}/assets/VornSetting/*.json)
foreach(json IN LISTS settings)
  get_filename_component(name ${json} NAME_WE)
  execute_process(
    COMMAND ${VORN} setting write --json ${json} ${STAGE}/assets/VornSetting/${name}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "vorn setting write failed for ${json}")
  endif()
  file(REMOVE ${json})
endforeach()

execute_process(COMMAND ${VORN} pack ${STAGE} -o ${OUTPUT} OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vorn pack failed")
endif()
