# The program's layers, one folder each, lowest first: first those the
# browser's program is built from as well, then those of the command line and
# the terminal, and last the program's flow above the commands. Read by this
# build (its tests), the browser build (platform/web/CMakeLists.txt), the
# include check (cmake/CheckLayers.cmake) and the format target
# (cmake/Format.cmake); what each layer links is said where it is built (the
# hofedit_layer lines).
set(HOFEDIT_APPLICATION_LAYERS failure posix pc sound dos screen fieldedit app)
set(HOFEDIT_LAYERS ${HOFEDIT_APPLICATION_LAYERS} charset history native terminal cli program)
# The platforms of their own builds: the browser's and the Windows console's.
set(HOFEDIT_OTHER_PLATFORMS web windows)
# Every platform lives under platform/ and is included by its own name
# ("terminal/TerminalPc.h"): platform/ is its include root. The layers live at
# the top.
set(HOFEDIT_PLATFORMS terminal ${HOFEDIT_OTHER_PLATFORMS})
function(hofedit_folder name out)
  if(name IN_LIST HOFEDIT_PLATFORMS)
    set(${out} platform/${name} PARENT_SCOPE)
  else()
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()
# The mains of the platforms built as a library and a program: each wires the
# program's flow to its platform's PC, so it stays out of its platform's
# library and may reach every shared layer.
set(HOFEDIT_PLATFORM_MAINS platform/terminal/main.cpp platform/windows/WinMain.cpp)
