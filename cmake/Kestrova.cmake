# kestrova_add_library(name SOURCES...)
# Every emulator library is built twice: `name` with the debugger's output
# (DebugPrint, breakpoint, program exit) and `name_release` for kestrova-release,
# compiled with KESTROVA_RELEASE so that DebugPrint calls vanish.
function(kestrova_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  if(KESTROVA_GUI)
    add_library(${name}_release STATIC ${ARG_SOURCES})
    target_compile_definitions(${name}_release PUBLIC KESTROVA_RELEASE=1)
    set(release_links)
    foreach(l ${ARG_LINKS})
      if(TARGET ${l}_release)
        list(APPEND release_links ${l}_release)
      else()
        list(APPEND release_links ${l})
      endif()
    endforeach()
    target_link_libraries(${name}_release PUBLIC ${release_links})
  endif()
endfunction()

# kestrova_sh4_program(name SOURCES... [LDSCRIPT file] [CFLAGS ...] [LIBS ...] [OUTPUT_DIR dir])
# Builds an SH-4 program with the cross compiler into ${OUTPUT_DIR}/name.bin (default: the
# current binary directory), linked at 0x8C010000 by tests/sh4/sh4-program.ld and stripped to
# raw bytes. Start-up code is not added: list ${CMAKE_SOURCE_DIR}/tests/sh4/crt0.S first.
# Each source is compiled on its own (with its header dependencies tracked); the objects,
# in the order of SOURCES, are left in the variable ${name}_SH4_OBJECTS of the caller.
set(KESTROVA_SH4_FLAGS -m4 -ml -mno-ieee -O1 -ffreestanding -fno-builtin)
function(kestrova_sh4_program name)
  cmake_parse_arguments(ARG "" "LDSCRIPT;OUTPUT_DIR" "SOURCES;CFLAGS;LIBS" ${ARGN})
  if(NOT ARG_LDSCRIPT)
    set(ARG_LDSCRIPT ${CMAKE_SOURCE_DIR}/tests/sh4/sh4-program.ld)
  endif()
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(objdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.sh4)
  file(MAKE_DIRECTORY ${objdir})
  set(objects)
  set(index 0)
  foreach(s ${ARG_SOURCES})
    if(NOT IS_ABSOLUTE ${s})
      set(s ${CMAKE_CURRENT_SOURCE_DIR}/${s})
    endif()
    get_filename_component(base ${s} NAME)
    set(obj ${objdir}/${index}-${base}.o)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${SH4_GCC} ${KESTROVA_SH4_FLAGS} ${ARG_CFLAGS} -MD -MF ${obj}.d -c ${s} -o ${obj}
      DEPENDS ${s}
      DEPFILE ${obj}.d
      COMMENT "SH-4 ${name}: ${base}"
      VERBATIM)
    list(APPEND objects ${obj})
    math(EXPR index "${index} + 1")
  endforeach()
  set(elf ${ARG_OUTPUT_DIR}/${name}.elf)
  set(bin ${ARG_OUTPUT_DIR}/${name}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${SH4_GCC} ${KESTROVA_SH4_FLAGS} ${ARG_CFLAGS} -nostdlib -T ${ARG_LDSCRIPT}
            -Wl,--build-id=none -Wl,--no-warn-rwx-segments -o ${elf} ${objects} ${ARG_LIBS} -lgcc
    COMMAND ${SH4_OBJCOPY} -O binary ${elf} ${bin}
    DEPENDS ${objects} ${ARG_LDSCRIPT}
    COMMENT "SH-4 program ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${bin})
  set(${name}_SH4_OBJECTS ${objects} PARENT_SCOPE)
endfunction()

# kestrova_add_core_sources(SOURCES...)
# The folders of the emulated machine (cpu, machine, media, display, plugins/host) are
# one library, kestrova_core (and kestrova_core_release); each folder adds its sources.
function(kestrova_add_core_sources)
  set_property(GLOBAL APPEND PROPERTY KESTROVA_CORE_SOURCES ${ARGN})
endfunction()

# kestrova_core / kestrova_core_release: the emulated machine. It uses the services and
# the platform layer only; the shell, the debugger and the front ends sit above it.
function(kestrova_define_core)
  get_property(sources GLOBAL PROPERTY KESTROVA_CORE_SOURCES)
  kestrova_add_library(kestrova_core SOURCES ${sources} LINKS kestrova_services)
endfunction()
