# Embeds every .js file of a folder into the binary as a string constant, so
# that page scripts stay real script files in the source tree.
function(orvel_embed_scripts out_var script_dir)
  file(GLOB scripts CONFIGURE_DEPENDS ${script_dir}/*.js)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/orvel)
  set(out_cpp ${out_dir}/embedded_scripts.cpp)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DDIR=${script_dir}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedScriptsRun.cmake
    DEPENDS ${scripts} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedScriptsRun.cmake
    COMMENT "Embedding page scripts")
  set(${out_var} ${out_cpp} PARENT_SCOPE)
endfunction()
