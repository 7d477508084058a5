# Links a generated binary file into a target as the symbols `symbol` and `symbol_end`.
function(embed_file target symbol path)
  if(EMSCRIPTEN)
    # WebAssembly's object files want a data section of its own per symbol, and its size.
    set(asm ${CMAKE_BINARY_DIR}/embed_${symbol}.S)
    set(section ".section .rodata.${symbol},\"\",@")
    set(align ".p2align 4")
    set(ending "  .size ${symbol}, ${symbol}_end - ${symbol}\n  .size ${symbol}_end, 1\n")
  else()
    set(asm ${GENERATED_DIR}/embed_${symbol}.S)
    set(section ".section .rodata")
    set(align ".balign 16")
    set(ending "  .section .note.GNU-stack,\"\",@progbits\n")
  endif()
  file(WRITE ${asm}.in
    "  ${section}\n"
    "  .global ${symbol}\n"
    "  .global ${symbol}_end\n"
    "  ${align}\n"
    "${symbol}:\n"
    "  .incbin \"${path}\"\n"
    "${symbol}_end:\n"
    "  .byte 0\n"
    "${ending}")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${path} GENERATED TRUE)
  target_sources(${target} PRIVATE ${asm})
endfunction()
