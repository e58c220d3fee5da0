# Fails when PROGRAM imports a DLL of the compiler's runtime (libstdc++, libgcc, winpthread):
# such a program would not start on a Windows without MinGW. With SYSTEM_ONLY set, it also
# fails on any DLL that is not part of every Windows.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the headers of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: not a Windows program?")
endif()
message(STATUS "${PROGRAM}: ${imports}")
foreach(import IN LISTS imports)
  if(import MATCHES "(libstdc\\+\\+|libgcc|libwinpthread)")
    message(FATAL_ERROR "${PROGRAM} needs ${import}: link the runtime statically")
  endif()
  string(TOLOWER "${import}" name)
  if(SYSTEM_ONLY AND NOT name MATCHES
     "^dll name: (kernel32|user32|gdi32|advapi32|comctl32|comdlg32|shell32|ole32|msvcrt)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} needs ${import}, which is no system DLL")
  endif()
endforeach()
