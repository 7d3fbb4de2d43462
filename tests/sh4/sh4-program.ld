/* Bare SH-4 programs for Kestrova: loaded as raw bytes at 0x8C010000 and entered there.
   The boot words and the IP.BIN area occupy 0x8C000000-0x8C00FFFF. */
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
  /* libgcc is position-independent: its GOT, laid out as the default script does
     (GOT32 offsets count from _GLOBAL_OFFSET_TABLE_ at the start of .got.plt). */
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

/* The stack grows down from here; 0x8CFFF000-0x8CFFFFFF stays free. */
__stack_top = 0x8CFFF000;

/* Words a test program leaves for its driver, at a fixed address. */
ProgramResults = 0x8C800000;
