# Links a generated binary file into a target as the symbols `symbol` and `symbol_end`.
function(embed_file target symbol path)
  set(asm ${GENERATED_DIR}/embed_${symbol}.S)
  file(WRITE ${asm}.in
    "  .section .rodata\n"
    "  .global ${symbol}\n"
    "  .global ${symbol}_end\n"
    "  .balign 16\n"
    "${symbol}:\n"
    "  .incbin \"${path}\"\n"
    "${symbol}_end:\n"
    "  .byte 0\n"
    "  .section .note.GNU-stack,\"\",@progbits\n")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${path} GENERATED TRUE)
  target_sources(${target} PRIVATE ${asm})
endfunction()
