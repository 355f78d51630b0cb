# The assembler copies the file's bytes in (.incbin), so large files (the
# emoji font) build as fast as small ones; a zero byte follows them.
file(SIZE "${IN}" size)
file(WRITE "${OUT}" "#include <cstddef>
__asm__(\".section .rodata\\n\"
        \".global ${SYM}\\n\"
        \".type ${SYM}, @object\\n\"
        \".balign 16\\n\"
        \"${SYM}:\\n\"
        \".incbin \\\"${IN}\\\"\\n\"
        \".byte 0\\n\"
        \".size ${SYM}, . - ${SYM}\\n\"
        \".previous\\n\");
extern const std::size_t ${SYM}_size = ${size};
")
