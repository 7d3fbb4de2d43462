/* 1ST_READ.BIN: loaded at 0x8C010000 and entered there. */
OUTPUT_FORMAT("elf32-sh-linux")
OUTPUT_ARCH(sh)
ENTRY(_start)

SECTIONS
{
  . = 0x8C010000;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* libgcc's position-independent helpers reach their data through a GOT. */
  .got : { *(.got.plt) *(.igot.plt) *(.got) *(.igot) }
  . = ALIGN(4);
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

__stack_top = 0x8D000000;
