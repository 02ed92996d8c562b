# The usual hardening of what we ship, for every target defined after this file is included:
# fortified C library calls (optimised builds only: the fortification needs the optimiser),
# the stack protector, and full RELRO with immediate binding, so that the relocation tables
# are read-only once the program runs. The fuzzing tree, all sanitizers, leaves it out.
option(KELUNA_HARDENING "Build with fortification, stack protector and full RELRO" ON)
if(KELUNA_HARDENING AND NOT KELUNA_FUZZ)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
