# The program's layers, one folder each, lowest first: first those the
# browser's program is built from as well, then those of the command line and
# the terminal, and last the program's flow above the commands. Read by this
# build (its tests), the browser build (web/CMakeLists.txt) and the format
# target (cmake/Format.cmake); what each layer links is said where it is built
# (the hofedit_layer lines).
set(HOFEDIT_APPLICATION_LAYERS failure posix pc sound dos screen fieldedit app)
set(HOFEDIT_LAYERS ${HOFEDIT_APPLICATION_LAYERS} charset history native terminal cli program)
# The platforms of their own builds: the browser's and the Windows console's.
set(HOFEDIT_OTHER_PLATFORMS web windows)
