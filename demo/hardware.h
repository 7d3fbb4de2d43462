/* The parts of the Dreamcast the demo touches: the framebuffer registers, the
   timer unit, the Maple bus and the GD-ROM system-call vector. */
#ifndef KESTROVA_DEMO_HARDWARE_H
#define KESTROVA_DEMO_HARDWARE_H

#include <stdint.h>

#define REG32(address) (*(volatile uint32_t*)(address))
#define REG16(address) (*(volatile uint16_t*)(address))
#define REG8(address) (*(volatile uint8_t*)(address))

/* Framebuffer (PowerVR) registers. */
#define DISPLAY_MODE_CONFIG REG32(0xA05F8044) /* bit 0 enable, bits 3-2 pixel format */
#define VIDEO_BASE_OFFSET_1 REG32(0xA05F8050) /* frame start in video RAM */
#define SCREEN_LOOK REG32(0xA05F805C)         /* line length and line count */
#define DISPLAY_RGB565_ON 0x00000005u

/* Video RAM as the CPU reaches it: 16- and 32-bit accesses only. */
#define VIDEO_RAM 0xA5000000u

/* Timer unit. Kestrova counts channels 1 and 2 down once per instruction. */
#define TMU_TSTR REG8(0xFFD80004)
#define TMU_TCOR1 REG32(0xFFD80014)
#define TMU_TCNT1 REG32(0xFFD80018)
#define TMU_TCR1 REG16(0xFFD8001C)
#define TMU_TCOR2 REG32(0xFFD80020)
#define TMU_TCNT2 REG32(0xFFD80024)
#define TMU_TCR2 REG16(0xFFD80028)
#define TMU_UNDERFLOW 0x0100u

/* Maple bus DMA. */
#define MAPLE_DMA_POINTER REG32(0xA05F6C04)
#define MAPLE_ENABLE REG32(0xA05F6C14)
#define MAPLE_STATUS REG32(0xA05F6C18)

/* The BIOS keeps the GD-ROM entry point here. */
#define GDROM_VECTOR REG32(0x8C0000BC)

#endif
