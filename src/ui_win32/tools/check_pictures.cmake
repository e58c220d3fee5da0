# Renders the drawings afresh and fails on any kept picture that differs; run
# `render_pictures src/ui/resources src/ui_win32/resources` after changing a drawing.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${RENDER} ${DRAWINGS} ${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "render_pictures failed")
endif()
file(GLOB rendered RELATIVE ${OUT} ${OUT}/*)
foreach(name IN LISTS rendered)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${KEPT}/${name}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${KEPT}/${name} is not the drawing's rendering: render it again")
  endif()
endforeach()
